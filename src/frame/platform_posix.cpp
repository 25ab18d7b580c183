// POSIX services: file descriptors for reading and writing, with readv and
// writev to move many rows per system call; errno as the last-error code.
#include "frame/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tavbmp::platform {

namespace {

#ifdef IOV_MAX
constexpr std::size_t vectors_per_call = std::min<std::size_t>(IOV_MAX, 1024);
#else
constexpr std::size_t vectors_per_call = 16;  // the least POSIX allows
#endif
// Keeps every call's total far from SSIZE_MAX, also where ssize_t is 32 bits.
constexpr std::uint64_t bytes_per_call = std::uint64_t{1} << 30;

// Where a transfer stands: the first piece not yet done and how much of it is.
struct transfer_cursor {
    std::size_t piece = 0;
    std::uint64_t offset = 0;
};

void* piece_start(const read_piece& piece) noexcept {
    return piece.destination;
}

// iovec serves readv and writev alike; writev never writes through it.
void* piece_start(const write_piece& piece) noexcept {
    return const_cast<void*>(piece.source);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

// Fills up to vectors_per_call `vectors` from the cursor on; returns how many were filled.
template <class piece_type>
std::size_t next_vectors(const piece_type* pieces, std::size_t piece_count, transfer_cursor cursor,
                         iovec* vectors) noexcept {
    std::size_t filled = 0;
    std::uint64_t asked = 0;
    for (; cursor.piece < piece_count && filled < vectors_per_call && asked < bytes_per_call;
         ++cursor.piece, cursor.offset = 0) {
        const std::uint64_t left = pieces[cursor.piece].byte_count - cursor.offset;
        if (left == 0) {
            continue;
        }
        const std::uint64_t taken = std::min(left, bytes_per_call - asked);
        auto* start =
            static_cast<unsigned char*>(piece_start(pieces[cursor.piece])) + cursor.offset;
        vectors[filled++] = {start, static_cast<std::size_t>(taken)};
        asked += taken;
    }
    return filled;
}

template <class piece_type>
void advance(const piece_type* pieces, transfer_cursor& cursor, std::uint64_t moved) noexcept {
    while (moved > 0) {
        const std::uint64_t left = pieces[cursor.piece].byte_count - cursor.offset;
        if (moved < left) {
            cursor.offset += moved;
            return;
        }
        moved -= left;
        ++cursor.piece;
        cursor.offset = 0;
    }
}

// Runs readv or writev over all the pieces, IOV_MAX at a time, resuming after
// partial transfers and EINTR. Stops at an error (*failed set) or when a call
// moves nothing (the end of the file). Returns the bytes moved.
template <class piece_type, class vector_call>
std::uint64_t transfer(int descriptor, const piece_type* pieces, std::size_t piece_count,
                       vector_call call, bool* failed) noexcept {
    std::array<iovec, vectors_per_call> vectors;
    transfer_cursor cursor;
    std::uint64_t moved = 0;
    *failed = false;
    for (;;) {
        const std::size_t filled = next_vectors(pieces, piece_count, cursor, vectors.data());
        if (filled == 0) {
            return moved;
        }
        const ssize_t got = call(descriptor, vectors.data(), static_cast<int>(filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            *failed = true;
            return moved;
        }
        if (got == 0) {
            return moved;
        }
        moved += static_cast<std::uint64_t>(got);
        advance(pieces, cursor, static_cast<std::uint64_t>(got));
    }
}

// A write stream is a descriptor; the handle holds it plus one so that no
// open stream is null.
int descriptor_of(write_stream* stream) noexcept {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(stream) - 1);
}

// A folder opens on POSIX but never holds a bitmap: it is refused as an open
// failure, with errno telling why. Linux refuses to read one (EISDIR), so the
// opening read tells without a call of its own; elsewhere, and when nothing
// is read, fstat tells.
bool refuse_folder(int descriptor, const opening_read& start) noexcept {
#ifdef __linux__
    if (start.byte_count > 0) {
        return !start.read_ok && start.bytes_delivered == 0 && errno == EISDIR;
    }
#else
    (void)start;
#endif
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return true;
    }
    return false;
}

}  // namespace

// Names are byte strings here: the wide entry points exist only on Windows.
bool open_for_reading(file_name name, read_handle* handle, opening_read* start) noexcept {
    int descriptor;
    do {
        descriptor = ::open(name.narrow, O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return false;
    }
    // One read(): a regular file gives all it has up to the count, and asking
    // again only to hear of its end would cost a call on every small file.
    ssize_t got = 0;
    if (start->byte_count > 0) {
        do {
            got = ::read(descriptor, start->destination, start->byte_count);
        } while (got < 0 && errno == EINTR);
    }
    start->read_ok = got >= 0;
    start->bytes_delivered = got > 0 ? static_cast<std::uint32_t>(got) : 0;
    if (refuse_folder(descriptor, *start)) {
        const int open_error = errno;
        ::close(descriptor);
        errno = open_error;
        return false;
    }
    handle->value = descriptor;
    return true;
}

bool read(read_handle handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept {
    auto* cursor = static_cast<unsigned char*>(destination);
    std::uint32_t delivered = 0;
    while (delivered < byte_count) {
        const ssize_t got =
            ::read(static_cast<int>(handle.value), cursor + delivered, byte_count - delivered);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            *bytes_delivered = delivered;
            return false;
        }
        if (got == 0) {
            break;
        }
        delivered += static_cast<std::uint32_t>(got);
    }
    *bytes_delivered = delivered;
    return true;
}

bool read_scattered(read_handle handle, const read_piece* pieces, std::size_t piece_count,
                    std::uint64_t* bytes_delivered) noexcept {
    bool failed = false;
    *bytes_delivered =
        transfer(static_cast<int>(handle.value), pieces, piece_count, ::readv, &failed);
    return !failed;
}

namespace {

bool close_descriptor(int descriptor) noexcept {
    // After EINTR the descriptor is already released on Linux; retrying could
    // close a descriptor another thread has just been given.
    const int result = ::close(descriptor);
    return result == 0 || errno == EINTR;
}

}  // namespace

bool close(read_handle handle) noexcept {
    return close_descriptor(static_cast<int>(handle.value));
}

// Writes go straight to the descriptor: the library gathers whole batches of
// rows itself, so a stream buffer would only add a copy.
write_stream* open_for_writing(file_name name) noexcept {
    int descriptor;
    do {
        descriptor = ::open(name.narrow, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return nullptr;
    }
    // The handle only carries the number; it is never dereferenced.
    return reinterpret_cast<write_stream*>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<std::intptr_t>(descriptor) + 1);
}

std::uint64_t write_gathered(write_stream* stream, const write_piece* pieces,
                             std::size_t piece_count) noexcept {
    std::uint64_t asked = 0;
    for (std::size_t k = 0; k < piece_count; ++k) {
        asked += pieces[k].byte_count;
    }
    bool failed = false;
    const std::uint64_t accepted =
        transfer(descriptor_of(stream), pieces, piece_count, ::writev, &failed);
    // A write that takes nothing without an error still lost the bytes.
    if (accepted < asked && !failed) {
        errno = EIO;
    }
    return accepted;
}

bool close(write_stream* stream) noexcept {
    return close_descriptor(descriptor_of(stream));
}

error_code last_error() noexcept {
    return static_cast<error_code>(errno);
}

void set_last_error(error_code code) noexcept {
    errno = static_cast<int>(code);
}

error_code invalid_parameter_error() noexcept {
    return EINVAL;
}

void* allocate(std::size_t byte_count) noexcept {
    return std::malloc(byte_count);
}

void release(void* block) noexcept {
    std::free(block);
}

void print_message(const char* message) noexcept {
    std::fputs(message, stdout);
    std::fflush(stdout);
}

}  // namespace tavbmp::platform

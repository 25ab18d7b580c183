// Windows services: KERNEL32 file handles for reading, the C runtime's
// streams for writing, the thread's last-error code (GetLastError).
#include "frame/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tavbmp::platform {

namespace {

HANDLE to_handle(read_handle handle) noexcept {
    // The handle only carries the value that CreateFileA returned.
    return reinterpret_cast<HANDLE>(handle.value);  // NOLINT(performance-no-int-to-ptr)
}

// A Windows code for a C runtime failure that left none of its own.
DWORD code_for_errno(int error) noexcept {
    switch (error) {
        case ENOSPC: return ERROR_DISK_FULL;
        case EACCES: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        default: return ERROR_WRITE_FAULT;
    }
}

// The runtime's stream calls fail either inside WriteFile, which leaves its
// code, or in the runtime itself, which only sets errno. Callers read the
// last-error code after a failure, so it must never be a stale or zero code.
void keep_stream_failure_code() noexcept {
    if (GetLastError() == ERROR_SUCCESS) {
        SetLastError(code_for_errno(errno));
    }
}

// Returns the number of bytes the stream accepted.
std::size_t write_piece_to(write_stream* stream, const write_piece& piece) noexcept {
    SetLastError(ERROR_SUCCESS);
    const std::size_t accepted =
        std::fwrite(piece.source, 1, piece.byte_count, reinterpret_cast<std::FILE*>(stream));
    if (accepted != piece.byte_count) {
        keep_stream_failure_code();
    }
    return accepted;
}

}  // namespace

bool open_for_reading(file_name name, read_handle* handle, opening_read* start) noexcept {
    // Other readers may share the file; writers are refused, and a writer
    // holding the file refuses us. A folder cannot be opened this way.
    HANDLE file = name.wide != nullptr
                      ? CreateFileW(name.wide, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : CreateFileA(name.narrow, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle->value = reinterpret_cast<std::intptr_t>(file);
    // One ReadFile: a disk file gives all it has up to the count.
    DWORD got = 0;
    start->read_ok = start->byte_count == 0 ||
                     ReadFile(file, start->destination, start->byte_count, &got, nullptr) == TRUE;
    start->bytes_delivered = got;
    return true;
}

bool read(read_handle handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept {
    auto* cursor = static_cast<unsigned char*>(destination);
    std::uint32_t delivered = 0;
    // A disk file delivers everything asked for up to its end in one call;
    // looping keeps pipes and other devices from passing off a partial read
    // as the end of the file.
    while (delivered < byte_count) {
        DWORD got = 0;
        if (ReadFile(to_handle(handle), cursor + delivered, byte_count - delivered, &got,
                     nullptr) != TRUE) {
            *bytes_delivered = delivered;
            return false;
        }
        if (got == 0) {
            break;
        }
        delivered += got;
    }
    *bytes_delivered = delivered;
    return true;
}

bool read_scattered(read_handle handle, const read_piece* pieces, std::size_t piece_count,
                    std::uint64_t* bytes_delivered) noexcept {
    // One ReadFile per piece at least: Windows scatters only into whole pages
    // of unbuffered files.
    std::uint64_t delivered = 0;
    for (std::size_t k = 0; k < piece_count; ++k) {
        std::uint32_t got = 0;
        const bool read_ok = read(handle, pieces[k].destination, pieces[k].byte_count, &got);
        delivered += got;
        if (!read_ok || got < pieces[k].byte_count) {
            *bytes_delivered = delivered;
            return read_ok;
        }
    }
    *bytes_delivered = delivered;
    return true;
}

bool close(read_handle handle) noexcept {
    return CloseHandle(to_handle(handle)) == TRUE;
}

write_stream* open_for_writing(file_name name) noexcept {
    std::FILE* file =
        name.wide != nullptr ? _wfopen(name.wide, L"wb") : std::fopen(name.narrow, "wb");
    if (file != nullptr) {
        // The runtime's own buffer is 4 KiB, so each row of a large image would
        // cost a WriteFile or two of a few KiB; 256 KiB gathers many rows into
        // one call. The runtime allocates and frees it; should that fail, the
        // stream falls back on a buffer of its own, slower but as correct.
        constexpr std::size_t stream_buffer_bytes = std::size_t{256} * 1024;
        static_cast<void>(std::setvbuf(file, nullptr, _IOFBF, stream_buffer_bytes));
    }
    return reinterpret_cast<write_stream*>(file);
}

std::uint64_t write_gathered(write_stream* stream, const write_piece* pieces,
                             std::size_t piece_count) noexcept {
    // The stream buffers small pieces and passes large ones straight through.
    std::uint64_t accepted = 0;
    for (std::size_t k = 0; k < piece_count; ++k) {
        const std::size_t taken = write_piece_to(stream, pieces[k]);
        accepted += taken;
        if (taken < pieces[k].byte_count) {
            break;
        }
    }
    return accepted;
}

bool close(write_stream* stream) noexcept {
    auto* file = reinterpret_cast<std::FILE*>(stream);
    // Buffered bytes are written by the flush: a full disk shows up here. It is
    // flushed on its own because not every C runtime's fclose reports a failed
    // flush (Wine's msvcrt returns 0).
    SetLastError(ERROR_SUCCESS);
    if (std::fflush(file) != 0) {
        keep_stream_failure_code();
        const DWORD flush_failure = GetLastError();
        std::fclose(file);
        SetLastError(flush_failure);
        return false;
    }
    if (std::fclose(file) != 0) {
        keep_stream_failure_code();
        return false;
    }
    return true;
}

error_code last_error() noexcept {
    return GetLastError();
}

void set_last_error(error_code code) noexcept {
    SetLastError(code);
}

error_code invalid_parameter_error() noexcept {
    return ERROR_INVALID_PARAMETER;
}

void* allocate(std::size_t byte_count) noexcept {
    return std::malloc(byte_count);
}

void release(void* block) noexcept {
    std::free(block);
}

void print_message(const char* message) noexcept {
    // One call per line, so lines printed by two threads at once stay whole.
    std::printf("%s", message);
    std::fflush(stdout);
}

}  // namespace tavbmp::platform

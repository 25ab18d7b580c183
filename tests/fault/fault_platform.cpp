// The substitute platform layer: every service of frame/platform.h on the
// real POSIX calls, with the failures armed through fault_platform.h.
#include "fault/fault_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault/fault_platform_state.h"
#include "frame/platform.h"

namespace tavbmp::fault {

namespace {

// Kept for each open descriptor. The position counts bytes delivered since the open, and once
// ended is set, later reads on that handle deliver nothing.
struct handle_state {
    std::uint64_t position = 0;
    bool ended = false;  // a short read made the file seem to end here
};

struct layer_state {
    tally counted;
    std::vector<injection> armed;
    std::map<int, handle_state> handles;
    std::set<void*> live_blocks;
};

// The single state shared by the controls and the substitute calls, built on first use. It takes
// no lock.
layer_state& state() {
    static layer_state the_state;
    return the_state;
}

}  // namespace

// The table is indexed by the enumerator's value, so its order must follow the declaration of
// operation.
const char* name_of(operation op) {
    static constexpr const char* names[operation_count] = {
        "open", "read", "close", "allocate", "stream open", "stream write", "stream close"};
    return names[static_cast<int>(op)];
}

const char* name_of(effect what) {
    switch (what) {
        case effect::fail: return "fails";
        case effect::fail_after_half: return "fails after half";
        case effect::short_read: return "ends early";
    }
    return "?";
}

// Call this only while no handle, stream or block is outstanding. A block allocated before the
// reset is forgotten, so releasing it afterwards counts as unknown and does not free it, and a
// late close upsets the balance.
void reset() {
    layer_state& s = state();
    s.counted = tally{};
    s.armed.clear();
    s.handles.clear();
    s.live_blocks.clear();
}

// Faults add up until the next reset. If two name the same call, the one armed first takes effect.
void arm(const injection& fault) {
    state().armed.push_back(fault);
}

// The reference follows the live tally, so copy out whatever must survive a reset.
const tally& counts() {
    return state().counted;
}

int calls_of(operation op) {
    return state().counted.calls[static_cast<std::size_t>(op)];
}

std::vector<int> calls_to_visit(operation op) {
    constexpr int visit_all_up_to = 48;
    constexpr int ends = 8;
    const int count = calls_of(op);
    std::vector<int> numbers;
    for (int nth = 1; nth <= count; ++nth) {
        const bool near_an_end = nth <= ends || nth > count - ends;
        // Up to 48 calls are all visited, and testing that first keeps the modulo from dividing by
        // zero on short runs. Longer runs keep the first and last 8 and sample between them: 100
        // calls give a step of 100 / 32 = 3, so 9, 12, up to 90 are added. Integer division makes
        // 48 a target and not a cap: 63 calls give a step of 1 and are all visited.
        if (count <= visit_all_up_to || near_an_end ||
            nth % (count / (visit_all_up_to - 2 * ends)) == 0) {
            numbers.push_back(nth);
        }
    }
    return numbers;
}

// A block released twice is caught through unknown_releases, since the second release does not
// raise blocks_released.
bool balanced() {
    const tally& t = counts();
    return t.handles_opened == t.handles_closed && t.streams_opened == t.streams_closed &&
           t.blocks_allocated == t.blocks_released && t.unknown_releases == 0;
}

// In each pair the first number counts what was acquired and the second what was given back, so
// "handles 2/1" means one was left open.
std::string describe_balance() {
    const tally& t = counts();
    return "handles " + std::to_string(t.handles_opened) + "/" + std::to_string(t.handles_closed) +
           ", streams " + std::to_string(t.streams_opened) + "/" +
           std::to_string(t.streams_closed) + ", blocks " + std::to_string(t.blocks_allocated) +
           "/" + std::to_string(t.blocks_released) + ", unknown releases " +
           std::to_string(t.unknown_releases);
}

// Counts the call whether or not it fails, numbering from 1, so a clean run yields the numbers
// that can later be armed. The returned pointer refers into the armed list and is valid only until
// the next arm or reset.
const injection* next_call(operation op) {
    layer_state& s = state();
    const int call_number = ++s.counted.calls[static_cast<std::size_t>(op)];
    for (const injection& fault : s.armed) {
        if (fault.op == op && fault.nth == call_number) {
            ++s.counted.injections_fired;
            return &fault;
        }
    }
    return nullptr;
}

// Fills the spans in order up to limit bytes. With a limit of 27, spans of 14 and 40 bytes receive
// 14 and 13. A result below the limit with failed left false means the file ended.
std::uint64_t read_from(int descriptor, const read_span* spans, std::size_t span_count,
                        std::uint64_t limit, bool* failed) {
    std::uint64_t delivered = 0;
    *failed = false;
    for (std::size_t k = 0; k < span_count && delivered < limit; ++k) {
        auto* cursor = static_cast<unsigned char*>(spans[k].destination);
        const std::uint64_t wanted =
            std::min<std::uint64_t>(spans[k].byte_count, limit - delivered);
        std::uint64_t got_here = 0;
        // One read may deliver less than was asked before the end of the file, so only zero bytes
        // or an error stops the loop.
        while (got_here < wanted) {
            const ssize_t got = ::read(descriptor, cursor + got_here, wanted - got_here);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                *failed = true;
                return delivered + got_here;
            }
            if (got == 0) {
                return delivered + got_here;
            }
            got_here += static_cast<std::uint64_t>(got);
        }
        delivered += got_here;
    }
    return delivered;
}

bool faulty_read(std::intptr_t handle, const read_span* spans, std::size_t span_count,
                 std::uint64_t* bytes_delivered) {
    std::uint64_t asked = 0;
    for (std::size_t k = 0; k < span_count; ++k) {
        asked += spans[k].byte_count;
    }
    // Reading nothing cannot fail; it is not counted as a read either.
    if (asked == 0) {
        *bytes_delivered = 0;
        return true;
    }
    const injection* fault = next_call(operation::read);
    layer_state& s = state();
    handle_state& file = s.handles[static_cast<int>(handle)];
    // This comes after next_call, so reads past the end still advance the call numbers.
    if (file.ended) {
        // A reader that keeps asking an ended file would hang the test: stop it.
        if (++s.counted.reads_after_end > 1000) {
            std::fputs("the reader loops on a file that has ended\n", stderr);
            std::abort();
        }
        *bytes_delivered = 0;
        return true;
    }
    std::uint64_t limit = asked;
    if (fault != nullptr) {
        // A plain failure delivers nothing, and a chosen offset is capped at the size of the
        // request. Otherwise half is delivered, rounded down: 27 of 54 bytes.
        limit = fault->what == effect::fail ? 0
                : fault->bytes_first >= 0
                    ? std::min(asked, static_cast<std::uint64_t>(fault->bytes_first))
                    : asked / 2;
    }
    bool failed = false;
    const std::uint64_t delivered =
        read_from(static_cast<int>(handle), spans, span_count, limit, &failed);
    file.position += delivered;
    s.counted.bytes_delivered += delivered;
    *bytes_delivered = delivered;
    if (fault == nullptr) {
        // A real end of file is a success with fewer bytes, so callers must compare the count as
        // well as the result.
        return !failed;
    }
    // The position already includes this read's bytes, so this is the offset in the file where the
    // fault struck.
    s.counted.read_stopped_at = static_cast<std::int64_t>(file.position);
    if (fault->what == effect::short_read) {
        file.ended = true;
        return true;
    }
    // Set last, because the real reads above may have changed errno.
    errno = fault->error;
    return false;
}

// The bytes below the limit really go to the stream, so a half failure leaves a partial write
// behind. The count returned is the only sign of failure: anything less than was asked.
std::uint64_t faulty_write(std::FILE* file, const write_span* spans, std::size_t span_count) {
    std::uint64_t asked = 0;
    for (std::size_t k = 0; k < span_count; ++k) {
        asked += spans[k].byte_count;
    }
    // Writing nothing cannot fail; it is not counted as a write either.
    if (asked == 0) {
        return 0;
    }
    const injection* fault = next_call(operation::stream_write);
    const std::uint64_t limit = fault == nullptr              ? asked
                                : fault->what == effect::fail ? 0
                                                              : asked / 2;
    std::uint64_t accepted = 0;
    for (std::size_t k = 0; k < span_count && accepted < limit; ++k) {
        const std::uint64_t wanted = std::min<std::uint64_t>(spans[k].byte_count, limit - accepted);
        const std::size_t taken = std::fwrite(spans[k].source, 1, wanted, file);
        accepted += taken;
        if (taken < wanted) {
            break;
        }
    }
    state().counted.bytes_accepted += accepted;
    if (fault != nullptr) {
        errno = fault->error;
    }
    return accepted;
}

}  // namespace tavbmp::fault

namespace tavbmp::platform {

using namespace tavbmp::fault;

bool open_for_reading(file_name name, read_handle* handle, opening_read* start) noexcept {
    // Failing before the real open means there is no descriptor to release and handles_opened
    // stays unchanged, so the balance still holds.
    if (const injection* fault = next_call(operation::open)) {
        errno = fault->error;
        return false;
    }
    int descriptor;
    do {
#ifdef _WIN32
        descriptor = ::open(name.narrow, O_RDONLY | O_BINARY);  // no newline translation
#else
        descriptor = ::open(name.narrow, O_RDONLY | O_CLOEXEC);
#endif
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    // Opening a directory for reading succeeds on POSIX, so it has to be turned away here.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        // Set after the close, which could overwrite errno.
        errno = EISDIR;
        return false;
    }
    handle->value = descriptor;
    ++state().counted.handles_opened;
    // The system reuses descriptor numbers, so a new open must start from a fresh state.
    state().handles[descriptor] = handle_state{};
    // The opening read is a read like any other: the walk fails it too.
    start->bytes_delivered = 0;
    // A failed opening read does not fail the open. The handle stays open, the failure shows only
    // in read_ok, and the caller still has to close it.
    start->read_ok = start->byte_count == 0 ||
                     read(*handle, start->destination, start->byte_count, &start->bytes_delivered);
    return true;
}

bool read(read_handle handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept {
    const read_span span{destination, byte_count};
    std::uint64_t delivered = 0;
    const bool read_ok = faulty_read(handle.value, &span, 1, &delivered);
    *bytes_delivered = static_cast<std::uint32_t>(delivered);
    return read_ok;
}

// An armed failure changes only what is reported. The descriptor is really closed and counted, so
// the caller must not close it again.
bool close(read_handle handle) noexcept {
    const injection* fault = next_call(operation::close);
    const int descriptor = static_cast<int>(handle.value);
    // The descriptor is released whether or not the close reports a failure.
    const bool closed = ::close(descriptor) == 0;
    ++state().counted.handles_closed;
    state().handles.erase(descriptor);
    if (fault != nullptr) {
        errno = fault->error;
        return false;
    }
    return closed;
}

write_stream* open_for_writing(file_name name) noexcept {
    if (const injection* fault = next_call(operation::stream_open)) {
        errno = fault->error;
        return nullptr;
    }
    std::FILE* file = std::fopen(name.narrow, "wb");
    if (file == nullptr) {
        return nullptr;
    }
    ++state().counted.streams_opened;
    // The caller owns this wrapper until close deletes it.
    return new write_stream{file};
}

bool close(write_stream* stream) noexcept {
    const injection* fault = next_call(operation::stream_close);
    // fclose writes out buffered data, so a real write error may first appear here. The stream is
    // gone either way.
    const bool closed = std::fclose(stream->file) == 0;
    delete stream;
    ++state().counted.streams_closed;
    if (fault != nullptr) {
        errno = fault->error;
        return false;
    }
    if (closed) {
        // A successful close also changes errno, so an earlier error has to be fetched before the
        // stream is closed.
        errno = stream_close_noise;
    }
    return closed;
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
    if (const injection* fault = next_call(operation::allocate)) {
        errno = fault->error;
        return nullptr;
    }
    void* block = std::malloc(byte_count);
    // Only blocks really handed out are counted and remembered, so a failed allocation, armed or
    // real, needs no release.
    if (block != nullptr) {
        ++state().counted.blocks_allocated;
        state().live_blocks.insert(block);
    }
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    // Erasing doubles as the ownership check: a second release of the same block finds nothing and
    // is counted as unknown.
    if (state().live_blocks.erase(block) == 0) {
        ++state().counted.unknown_releases;
        return;  // never free what this layer did not hand out
    }
    ++state().counted.blocks_released;
    std::free(block);
}

// The text is also kept in the tally, where it can be inspected until the next reset.
void print_message(const char* message) noexcept {
    state().counted.messages.emplace_back(message);
    std::fputs(message, stdout);
    std::fflush(stdout);
}

}  // namespace tavbmp::platform

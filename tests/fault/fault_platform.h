// A platform layer for tests: the real POSIX services, linked in place of the
// library's own, that can make one chosen call fail and counts every resource
// the library takes and gives back.
//
// "The Nth read" counts calls from the last reset(). Reads never seek, so the
// layer also knows the file offset at which a failed or short read stopped:
// that offset says which step of the format the failure hit, whatever the
// reader's batching.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavbmp::fault {

enum class operation {
    open,          // open for reading
    read,          // read or scattered read
    close,         // close of a read handle
    allocate,      // heap block
    stream_open,   // open for writing
    stream_write,  // write or gathered write
    stream_close,  // close of a write stream
};
inline constexpr int operation_count = 7;
const char* name_of(operation op);

enum class effect {
    fail,             // the call fails at once: nothing opened, read, written or allocated
    fail_after_half,  // read or write: half the bytes move, then the call fails
    short_read,       // read: half the bytes arrive and the file seems to end there
};
const char* name_of(effect what);

struct injection {
    operation op;
    int nth;  // 1 for the first call of `op`
    effect what;
    int error;  // errno left by the failing call
    // A read that fails after half or ends early: when not negative, the
    // bytes it delivers before it stops, instead of half of those asked for.
    std::int64_t bytes_first = -1;
};

// A close is free to change errno even when it succeeds; the substitute's
// stream close always leaves this code, so a saver that lets the close's code
// replace the failure's is caught.
inline constexpr int stream_close_noise = 16;  // EBUSY

struct tally {
    std::array<int, operation_count> calls{};
    int handles_opened = 0;
    int handles_closed = 0;
    int streams_opened = 0;
    int streams_closed = 0;
    int blocks_allocated = 0;
    int blocks_released = 0;
    int unknown_releases = 0;           // blocks released that this layer never handed out
    int reads_after_end = 0;            // reads asked of a handle after the file seemed to end
    std::uint64_t bytes_delivered = 0;  // by all reads
    std::uint64_t bytes_accepted = 0;   // by all streams
    int injections_fired = 0;
    // Offset up to which the file was delivered when an injected read fault fired.
    std::int64_t read_stopped_at = -1;
    std::vector<std::string> messages;  // each print_message call
};

void reset();
void arm(const injection& fault);  // several may be armed at once
const tally& counts();
int calls_of(operation op);

// The call numbers of `op` a walk visits: all of them, or for a long run
// (one call per row of a tall image) the first and last few and an even
// sample between.
std::vector<int> calls_to_visit(operation op);

// Everything taken was given back.
bool balanced();
std::string describe_balance();

}  // namespace tavbmp::fault

/*
 * Lays out guard, room and guard in one allocation, then detects stray writes by comparing those
 * bytes with the fill. The queries scan through holds_fill, while two loads are compared directly
 * with each other.
 */
#include "fuzz/guarded_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tavbmp::fuzz {

namespace {

const std::array<std::uint8_t, 4096> fill_block = [] {
    std::array<std::uint8_t, 4096> block{};
    block.fill(guarded_buffer::fill);
    return block;
}();

}  // namespace

// memcmp in blocks: the checks are built with AddressSanitizer, which makes
// a loop over bytes many times slower than the intercepted memcmp.
bool holds_fill(const std::uint8_t* at, std::size_t count) {
    while (count > 0) {
        // The last step may be partial: 10000 bytes go as 4096, 4096 and 1808.
        const std::size_t step = std::min(count, fill_block.size());
        if (std::memcmp(at, fill_block.data(), step) != 0) {
            return false;
        }
        at += step;
        count -= step;
    }
    return true;
}

guarded_buffer::guarded_buffer(std::size_t room, bool filled)
    : room_(room), block_(new std::uint8_t[guard_bytes + room + guard_bytes]) {
    std::memset(block_.get(), fill, guard_bytes);
    // An unfilled room stays uninitialised, so untouched() is meaningful only after a filled
    // construction.
    if (filled) {
        std::memset(data(), fill, room);
    }
    std::memset(data() + room, fill, guard_bytes);
}

bool guarded_buffer::guard_untouched() const {
    return holds_fill(block_.get(), guard_bytes) && holds_fill(data() + room_, guard_bytes);
}

bool guarded_buffer::untouched() const {
    return holds_fill(block_.get(), guard_bytes + room_ + guard_bytes);
}

// Both rooms must be equal, as this room's length bounds both reads. With a room of 10, results 10
// to 73 lie in the guard.
std::size_t guarded_buffer::first_difference(const guarded_buffer& other) const {
    const std::size_t compared = room_ + guard_bytes;
    if (std::memcmp(data(), other.data(), compared) == 0) {
        return no_difference;
    }
    // The slower byte search runs only once a difference is known to exist.
    return static_cast<std::size_t>(std::mismatch(data(), data() + compared, other.data()).first -
                                    data());
}

}  // namespace tavbmp::fuzz

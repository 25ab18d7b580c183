/*
 * Hands out bytes strictly forward from a file or from the caller's memory, so one set of readers
 * serves both. Either way of opening sets up a range of held bytes, and ended_ says whether more
 * may follow it. For a file the range is the opening read, and the platform is asked again only
 * once it is used up; memory is held whole with ended_ set, so its reads never reach the platform.
 * position_ counts the bytes passed in both cases.
 */
#include "read/input_source.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tavbmp {

input_source::~input_source() {
    if (is_open_) {
        platform::close(handle_);
    }
}

bool input_source::open_file(platform::file_name name, std::uint32_t opening_bytes) noexcept {
    platform::opening_read start{opening_.data(), std::min(opening_bytes, opening_read_capacity), 0,
                                 false};
    from_file_ = true;
    // A missing name skips the platform call; `start` then keeps its initial values, which leave
    // nothing held and set ended_.
    is_open_ = !name.missing() && platform::open_for_reading(name, &handle_, &start);
    position_ = 0;
    held_bytes_ = opening_.data();
    held_next_ = 0;
    // A platform that reports more than it was asked for is not believed.
    held_end_ = is_open_ ? std::min(start.bytes_delivered, start.byte_count) : 0;
    // Fewer bytes than asked for may be all a pipe had ready: only an error
    // or no byte at all ends the file here.
    ended_ = !start.read_ok || (held_end_ == 0 && start.byte_count > 0);
    return is_open_;
}

void input_source::open_memory(const std::uint8_t* data, std::size_t size) noexcept {
    from_file_ = false;
    // No handle belongs to a memory source: close() then reports success and the destructor does
    // nothing.
    is_open_ = false;
    position_ = 0;
    held_bytes_ = data;
    held_next_ = 0;
    held_end_ = data != nullptr ? size : 0;
    ended_ = true;
}

std::uint32_t input_source::take_held(void* destination, std::uint32_t byte_count) noexcept {
    const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(byte_count, held_count()));
    if (taken > 0) {
        std::memcpy(destination, held(), taken);
        held_next_ += taken;
        position_ += taken;
    }
    return taken;
}

// Moves at most to the end of the held bytes; a larger count is cut, not carried over into the
// file.
void input_source::consume(std::size_t byte_count) noexcept {
    const std::size_t moved = std::min(byte_count, held_count());
    held_next_ += moved;
    position_ += moved;
}

bool input_source::read_exact(void* destination, std::uint32_t byte_count) noexcept {
    std::uint32_t delivered = 0;
    return read_exact(destination, byte_count, &delivered);
}

// With 100 bytes held and 300 asked for, 100 are copied and the platform reads 200 straight in
// behind them. On failure *bytes_delivered still counts the unbroken run from the start.
bool input_source::read_exact(void* destination, std::uint32_t byte_count,
                              std::uint32_t* bytes_delivered) noexcept {
    auto* bytes = static_cast<std::uint8_t*>(destination);
    const std::uint32_t taken = take_held(bytes, byte_count);
    *bytes_delivered = taken;
    if (taken == byte_count) {
        return true;
    }
    if (ended_) {
        return false;
    }
    const std::uint32_t wanted = byte_count - taken;
    std::uint32_t got = 0;
    const bool read_ok = platform::read(handle_, bytes + taken, wanted, &got);
    got = std::min(got, wanted);
    position_ += got;
    *bytes_delivered += got;
    return read_ok && got == wanted;
}

bool input_source::read_scattered(const platform::read_piece* pieces, std::size_t piece_count,
                                  std::uint64_t* bytes_delivered) noexcept {
    *bytes_delivered = 0;
    std::size_t k = 0;
    // The pieces the held bytes fill, then the rest of the piece they end in.
    for (; k < piece_count && held_count() > 0; ++k) {
        auto* destination = static_cast<std::uint8_t*>(pieces[k].destination);
        const std::uint32_t taken = take_held(destination, pieces[k].byte_count);
        std::uint32_t rest = 0;
        // For a piece the held bytes filled, this asks for 0 bytes and succeeds even when ended_
        // is set. Only the piece in which they run out needs a read of its own.
        const bool rest_ok = read_exact(destination + taken, pieces[k].byte_count - taken, &rest);
        *bytes_delivered += taken + rest;
        if (!rest_ok) {
            return false;
        }
    }
    std::uint64_t asked = 0;
    for (std::size_t j = k; j < piece_count; ++j) {
        asked += pieces[j].byte_count;
    }
    // Tested before ended_, so a memory source whose bytes exactly fill the pieces succeeds.
    if (asked == 0) {
        return true;
    }
    if (ended_) {
        return false;
    }
    std::uint64_t got = 0;
    const bool read_ok = platform::read_scattered(handle_, pieces + k, piece_count - k, &got);
    // A platform that reports more than it was asked for is not believed.
    got = std::min(got, asked);
    position_ += got;
    *bytes_delivered += got;
    return read_ok && got == asked;
}

// Held bytes are passed over without copying, and only the remainder is read and discarded. From
// position 54 with 1000 bytes held, offset 2000 consumes 1000 and reads 946.
bool input_source::skip_to(std::uint64_t offset) noexcept {
    if (position_ < offset) {
        consume(
            static_cast<std::size_t>(std::min<std::uint64_t>(offset - position_, held_count())));
    }
    std::array<std::uint8_t, 4096> discard;
    while (position_ < offset) {
        const auto chunk =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(offset - position_, discard.size()));
        if (!read_exact(discard.data(), chunk)) {
            return false;
        }
    }
    return true;
}

bool input_source::close() noexcept {
    if (!is_open_) {
        return true;
    }
    // Cleared first, so neither the destructor nor a second close() reaches the handle again.
    is_open_ = false;
    return platform::close(handle_);
}

}  // namespace tavbmp

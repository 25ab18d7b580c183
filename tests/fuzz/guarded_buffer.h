// A caller's buffer for a load: `room` bytes in a block of their own, with a
// guard of fill bytes before and after them, so that a write outside the
// room shows in the guard (or, past it, stops AddressSanitizer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavbmp::fuzz {

class guarded_buffer {
public:
    static constexpr std::uint8_t fill = 0xA5;
    static constexpr std::size_t guard_bytes = 64;
    static constexpr std::size_t no_difference = SIZE_MAX;

    // `filled`: the room holds the fill too, for a buffer whose every byte
    // is checked; otherwise only the guards are set.
    guarded_buffer(std::size_t room, bool filled);

    std::uint8_t* data() { return block_.get() + guard_bytes; }
    const std::uint8_t* data() const { return block_.get() + guard_bytes; }
    std::size_t room() const { return room_; }

    bool guard_untouched() const;
    // The room holds the fill as well (a filled buffer).
    bool untouched() const;
    // The first byte, counted from data(), where the room or the guard after
    // it differs from `other`'s, of the same room.
    std::size_t first_difference(const guarded_buffer& other) const;

private:
    std::size_t room_;
    std::unique_ptr<std::uint8_t[]> block_;
};

// Whether `count` bytes at `at` all hold guarded_buffer::fill.
bool holds_fill(const std::uint8_t* at, std::size_t count);

}  // namespace tavbmp::fuzz

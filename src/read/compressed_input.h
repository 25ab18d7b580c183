// The bytes of run-length coded pixels, read forward: bytes in memory where
// they stand, a file's through a buffer refilled as the decoder goes. How
// long the coded data is, the headers do not reliably say; it ends where the
// file or its codes end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/heap_block.h"
#include "read/input_source.h"

namespace tavbmp {

class compressed_input {
public:
    // Bytes the buffer holds: a few system calls per megabyte.
    static constexpr std::size_t buffer_bytes = 64 * 1024;
    // The most a decoder asks for at once: an absolute run of 255 3-byte
    // pixels, padded, and its 2-byte code.
    static constexpr std::size_t largest_request = 2 + 3 * 255 + 1;

    explicit compressed_input(input_source& source) noexcept;

    // False when a file's buffer could not be allocated.
    bool usable() const noexcept { return buffer_ ? true : source_.exhausted(); }

    // Makes at least `count` bytes (at most largest_request) available at
    // next(), unless the data ends first; returns how many are available.
    std::size_t available(std::size_t count) noexcept;
    const std::uint8_t* next() const noexcept { return next_; }
    void advance(std::size_t count) noexcept { next_ += count; }

private:
    void refill() noexcept;

    input_source& source_;
    heap_block buffer_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    bool ended_;
};

}  // namespace tavbmp

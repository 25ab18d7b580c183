// The caller's buffer as the converting reader fills it: rows `stride` bytes
// apart, top row first, each `width` pixels of `pixel_bytes` bytes; bytes
// between rows are never touched. File row k is the caller's row k in a
// top-down file and row height - 1 - k in a bottom-up one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavbmp {

struct image_target {
    std::uint8_t* pixels;
    std::ptrdiff_t stride;
    std::int32_t width;
    std::int32_t height;
    int pixel_bytes;
    bool top_down;

    std::uint8_t* file_row(std::int64_t k) const noexcept {
        return pixels + stride * (top_down ? k : height - 1 - k);
    }

    // Pixels nothing was decoded for are zero bytes: black, and transparent
    // where the layout has alpha. Clears pixels [from, to) of file row k,
    // clipped to the row.
    void clear_pixels(std::int64_t k, std::int64_t from, std::int64_t to) const noexcept {
        from = from < 0 ? 0 : from;
        to = to > width ? width : to;
        if (k < 0 || k >= height || from >= to) {
            return;
        }
        std::memset(file_row(k) + from * pixel_bytes, 0,
                    static_cast<std::size_t>((to - from) * pixel_bytes));
    }

    // Clears file row k from pixel x on, and every file row after it.
    void clear_from(std::int64_t k, std::int64_t x) const noexcept {
        clear_pixels(k, x, width);
        for (std::int64_t row = k + 1; row < height; ++row) {
            clear_pixels(row, 0, width);
        }
    }
};

}  // namespace tavbmp

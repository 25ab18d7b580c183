// One pixel in a caller's layout: a colour's bytes in the layout's order,
// held in a word whose bytes in memory are the pixel's bytes, first byte
// first, whatever the machine's byte order; and the luma of the GRAY layout.
#pragma once

#include <cstdint>
#include <cstring>

#include "image/pixel_layout.h"

namespace tavbmp {

// Luma, as image libraries turn colour into grey: (19595 R + 38470 G + 7471 B + 32768) >> 16.
constexpr std::uint8_t luma(std::uint32_t red, std::uint32_t green, std::uint32_t blue) noexcept {
    return static_cast<std::uint8_t>((19595 * red + 38470 * green + 7471 * blue + 32768) >> 16);
}

// The bytes of one pixel of `layout`, in memory order; bytes past the
// layout's pixel size are zero.
inline std::uint32_t layout_word(pixel_layout layout, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue, std::uint8_t alpha) noexcept {
    std::uint8_t bytes[4] = {};
    switch (layout) {
        case pixel_layout::gray: bytes[0] = luma(red, green, blue); break;
        case pixel_layout::index: break;  // an index is no colour: its word is set apart
        case pixel_layout::bgr:
        case pixel_layout::bgra:
            bytes[0] = blue, bytes[1] = green, bytes[2] = red;
            bytes[3] = layout == pixel_layout::bgra ? alpha : 0;
            break;
        case pixel_layout::rgb:
        case pixel_layout::rgba:
            bytes[0] = red, bytes[1] = green, bytes[2] = blue;
            bytes[3] = layout == pixel_layout::rgba ? alpha : 0;
            break;
    }
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The word of an index in the INDEX layout: the index as its one byte.
inline std::uint32_t layout_word_of_index(std::uint8_t index) noexcept {
    const std::uint8_t bytes[4] = {index, 0, 0, 0};
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Stores the first `pixel_bytes` bytes of `word` at `destination`.
inline void store_pixel(std::uint8_t* destination, std::uint32_t word, int pixel_bytes) noexcept {
    std::memcpy(destination, &word, static_cast<std::size_t>(pixel_bytes));
}

}  // namespace tavbmp

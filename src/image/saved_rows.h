// The saver's row conversions into the new files' pixels: one-byte palette
// indices packed to 1, 2 or 4 bits, and the layouts' channels quantised to
// 16-bit 5-6-5 or 5-5-5 words. Each writes exactly the row's pixel bytes.
#pragma once

#include <cstdint>

#include "image/pixel_layout.h"

namespace tavbmp {

// `pixel_count` indices of one byte each into (pixel_count * bits + 7) / 8
// bytes, the leftmost pixel in the high bits of a byte; the last byte's bits
// past the row are 0. Each index fits `bits` bits (1, 2, 4 or 8).
void pack_indices(const std::uint8_t* indices, std::int64_t pixel_count, int bits,
                  std::uint8_t* destination) noexcept;

// `pixel_count` pixels of `layout` (gray, bgr, rgb, bgra, rgba; alpha
// dropped) into little-endian 16-bit words: red, green and blue in 5, 6 and
// 5 bits from the top (green_6), or in 5 bits each under a top bit of 0. A
// channel v becomes round(v * (2^n - 1) / 255).
void quantise_16_bit_row(const std::uint8_t* pixels, std::int64_t pixel_count, pixel_layout layout,
                         bool green_6, std::uint8_t* destination) noexcept;

}  // namespace tavbmp

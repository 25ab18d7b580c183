// The two per-row pixel conversions between the file's form and the caller's.
#pragma once

#include <cstdint>

#include "image/palette.h"

namespace tavbmp {

// Writes the complement of the first (bit_count + 7) / 8 bytes of `source`
// to `destination`; nothing for a bit count of 0 or less. Bits past the
// width in the last byte are complemented too.
void invert_mono_row(const std::uint8_t* source, std::int32_t bit_count,
                     std::uint8_t* destination) noexcept;

// Turns `pixel_count` palette indices (4 bits each, high nibble first, or
// 8 bits each) into blue, green, red triples: exactly 3 * pixel_count bytes.
void expand_index_row(const palette_table& palette, int bits_per_index,
                      const std::uint8_t* source, std::int32_t pixel_count,
                      std::uint8_t* destination) noexcept;

}  // namespace tavbmp

// Row conversions of the most common pixels with the processor's vector unit
// (SSSE3's byte shuffles, 16 bytes at a time), where the build and the
// processor have it: 24-bit blue, green, red into RGB, BGRA and RGBA; 32-bit
// pixels into BGRA or RGBA; 16-bit 5-6-5 and 5-5-5 pixels into the 3- and
// 4-byte layouts. Each writes exactly `pixel_count` pixels and reads only the
// bytes of those pixels: a row's last few pixels go through a small buffer
// on the stack. Source and destination must not overlap, unless they are the
// same bytes (the 24-bit and 32-bit swaps then work in place, cached).
#pragma once

#include <cstdint>

#include "image/pixel_layout.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVBMP_VECTOR_ROWS 1

namespace tavbmp::vector_rows {

// True when the processor runs these loops. Asked for each image, as the
// palette expansion asks: see expansion_avx512.h for why not once.
bool available() noexcept;

// How a row's output is stored: through the caches, as any store, or past
// them (non-temporal stores, each row ending with a store fence) for an
// image larger than they hold: a cached store first reads the line it
// writes, which for such an image doubles the traffic to memory.
enum class output_stores { cached, streamed };

// Blue, green, red into red, green, blue (or back).
void swap_3_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                     std::uint8_t* destination, output_stores stores) noexcept;

// 3-byte pixels into 4 bytes, the fourth 255 (BGR into BGRA); with `swap`,
// the first and third bytes swapped too (BGR into RGBA).
void widen_3_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                      std::uint8_t* destination, bool swap, output_stores stores) noexcept;

// The first and third bytes of 4-byte pixels swapped (BGRA into RGBA); with
// `opaque`, the fourth byte set to 255 instead of kept.
void swap_4_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                     std::uint8_t* destination, bool opaque, output_stores stores) noexcept;

// 4-byte pixels with the fourth byte set to 255 (BGRX into BGRA).
void opaque_4_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                       std::uint8_t* destination, output_stores stores) noexcept;

// 16-bit little-endian pixels of 5-bit red, 6-bit (or, without `green_6`,
// 5-bit) green and 5-bit blue fields, from the high bits down, into
// `layout` (BGR, RGB, BGRA or RGBA; alpha 255): each field's value v scaled
// to round(v * 255 / (2^bits - 1)).
void expand_16_bit_row(const std::uint8_t* source, std::int64_t pixel_count,
                       std::uint8_t* destination, pixel_layout layout, bool green_6,
                       output_stores stores) noexcept;

}  // namespace tavbmp::vector_rows

#endif

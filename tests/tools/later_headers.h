// Files with the fields of Windows' fourth and fifth headers that the BMP
// builder leaves zero: a colour space and an embedded profile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/bmp_builder.h"

namespace tavbmp::test {

inline constexpr std::uint32_t srgb = 0x73524742;      // 'sRGB'
inline constexpr std::uint32_t embedded = 0x4D424544;  // 'MBED'
inline constexpr std::size_t colour_space_offset = 70;

// A file's bytes with the 32-bit field at `offset` changed.
bytes with_field(bytes file, std::size_t offset, std::uint32_t value);

// 2 x 2 pixels of 32 bits with an alpha mask in a 124-byte header; the
// colour space of an embedded profile, whose 4 bytes follow the rows.
bytes profiled_alpha_image();

}  // namespace tavbmp::test

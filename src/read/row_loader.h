// Moves the palette and the pixel rows of a 1-, 4-, 8- or 24-bit file into
// the caller's buffer.
#pragma once

#include <cstdint>

#include "read/data_layout.h"
#include "read/input_source.h"

namespace tavbmp {

// Rows that need converting are read many at a time into one staging buffer
// of at most this size (or of one row, when a row is larger): few system
// calls, and a batch small enough to still be in the cache when it is
// converted.
inline constexpr std::int64_t load_staging_bytes = std::int64_t{256} * 1024;

// 24-bit rows of at least this size are read straight into the caller's
// buffer, this many rows per scattered read; smaller rows cost the system more
// as pieces of a scattered read than as bytes copied out of the staging buffer.
inline constexpr std::int64_t smallest_scattered_row = 2048;
inline constexpr std::int32_t rows_per_scattered_read = 512;

struct image_shape {
    int depth;
    std::int32_t width;
    std::int32_t height;
};

// Depths 1, 4, 8 and 24; the loader reads nothing of the others.
constexpr bool is_loaded_depth(int depth) noexcept {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

// False when rows would be read but the width is negative or the file's row,
// the caller's row or the caller's whole buffer would not fit in an int32.
bool shape_fits(const image_shape& shape) noexcept;

// The bytes the rows of a loaded depth take in the caller's buffer, for a
// shape that fits: 0 when no row is placed (width or height 0 or less).
std::int64_t placed_bytes(const image_shape& shape) noexcept;

// Reads the palette the depth needs and every row, bottom row first, placing
// each from the caller's last row upward. False when a read fails or the row
// buffer cannot be allocated; rows placed before that stay placed.
bool load_pixels(input_source& source, const data_layout& layout, const image_shape& shape,
                 std::uint8_t* pixels) noexcept;

}  // namespace tavbmp

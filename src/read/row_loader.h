// Moves the palette and the pixel rows of a 1-, 4-, 8- or 24-bit file into
// the caller's buffer.
#pragma once

#include <cstdint>

#include "read/data_layout.h"
#include "read/input_source.h"

namespace tavbmp {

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

// Moves the palette and the pixel rows of a 1-, 4-, 8- or 24-bit file into
// the caller's buffer.
#pragma once

#include <cstdint>

#include "read/data_layout.h"
#include "read/input_file.h"

namespace tavbmp {

struct image_shape {
    int depth;
    std::int32_t width;
    std::int32_t height;
};

// False when rows would be read but the width is negative or the file's row,
// the caller's row or the caller's whole buffer would not fit in an int32.
bool shape_fits(const image_shape& shape) noexcept;

// Reads the palette the depth needs and every row, bottom row first, placing
// each from the caller's last row upward. False when a read fails or the row
// buffer cannot be allocated; rows placed before that stay placed.
bool load_pixels(input_file& file, const data_layout& layout, const image_shape& shape,
                 std::uint8_t* pixels) noexcept;

}  // namespace tavbmp

// Where the palette and the pixel rows stand in a file.
//
// The palette starts right after the information header, whatever its size.
// When the file header's pixel offset lies beyond that point, the rows start
// there and the palette holds no more entries than fit before them; a pixel
// offset at or before the end of the headers (0 from a careless writer) is
// ignored and the rows follow the palette directly.
#pragma once

#include <cstdint>

#include "image/bmp_layout.h"

namespace tavbmp {

struct data_layout {
    std::uint64_t palette_start;
    std::uint64_t palette_entries;  // entries stored in the file, possibly more than 256
    std::uint64_t rows_start;
};

data_layout locate_data(const bmp_headers& headers) noexcept;

}  // namespace tavbmp

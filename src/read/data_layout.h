// Where the palette and the pixel rows stand in a file.
//
// The palette starts right after the information header (and the masks that
// follow a 40-byte one). When the file header's pixel offset lies beyond that
// point, the rows start there and the palette holds no more entries than fit
// before them; a pixel offset at or before the palette's start (0 from a
// careless writer) is ignored and the rows follow the palette directly.
#pragma once

#include <cstdint>

#include "image/bmp_layout.h"

namespace tavbmp {

struct data_layout {
    std::uint64_t palette_start;
    std::uint64_t palette_entries;  // entries stored in the file, possibly more than 256
    std::uint64_t rows_start;
    std::uint32_t entry_bytes = palette_entry_bytes;  // 3 in OS/2 1.x files
};

// For the classic readers: their 40-byte information header; two entries at
// depth 1, biClrUsed or the full table at depths 4 and 8, none at other depths.
data_layout locate_data(const bmp_headers& headers) noexcept;

// For the converting reader: the header as long as it declares itself;
// biClrUsed or the full table at depths up to 8 (OS/2 1.x files, which have
// no biClrUsed: the full table, of 3-byte entries), none at other depths.
data_layout locate_declared_data(const bmp_headers& headers) noexcept;

}  // namespace tavbmp

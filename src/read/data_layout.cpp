#include "read/data_layout.h"

#include <algorithm>

namespace tavbmp {

namespace {

// Depth 1 always has its two entries; 4 and 8 take biClrUsed or the full table.
std::uint64_t palette_entries_wanted(const bmp_headers& headers) noexcept {
    switch (headers.bit_count) {
        case 1: return 2;
        case 4: return headers.colours_used != 0 ? headers.colours_used : 16;
        case 8: return headers.colours_used != 0 ? headers.colours_used : 256;
        default: return 0;
    }
}

}  // namespace

data_layout locate_data(const bmp_headers& headers) noexcept {
    data_layout layout{};
    layout.palette_start = std::uint64_t{file_header_bytes} + headers.header_size;
    const std::uint64_t wanted = palette_entries_wanted(headers);
    if (headers.pixel_offset > layout.palette_start) {
        const std::uint64_t room =
            (headers.pixel_offset - layout.palette_start) / palette_entry_bytes;
        layout.palette_entries = std::min(wanted, room);
        layout.rows_start = headers.pixel_offset;
    } else {
        layout.palette_entries = wanted;
        layout.rows_start = layout.palette_start + wanted * palette_entry_bytes;
    }
    return layout;
}

}  // namespace tavbmp

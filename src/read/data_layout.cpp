/*
 * Works out, by arithmetic alone, where a file's palette and pixel rows lie. Each of the two
 * public functions chooses a palette start, a wanted entry count and an entry size from the
 * decoded headers; one shared helper then reconciles these with the stated pixel offset.
 */
#include "read/data_layout.h"

#include <algorithm>

namespace tavbmp {

namespace {

data_layout place_data(std::uint64_t palette_start, std::uint64_t wanted_entries,
                       std::uint32_t entry_bytes, std::uint32_t pixel_offset) noexcept {
    data_layout layout{};
    layout.palette_start = palette_start;
    layout.entry_bytes = entry_bytes;
    if (pixel_offset > palette_start) {
        // Whole entries only: with the palette at 54 and pixels at 1078, 1024 / 4 leaves room for
        // 256. An `entry_bytes` of 0 would divide by zero.
        const std::uint64_t room = (pixel_offset - palette_start) / entry_bytes;
        layout.palette_entries = std::min(wanted_entries, room);
        layout.rows_start = pixel_offset;
    } else {
        layout.palette_entries = wanted_entries;
        layout.rows_start = palette_start + wanted_entries * entry_bytes;
    }
    return layout;
}

// Depth 1 always has its two entries; 4 and 8 take biClrUsed or the full table.
std::uint64_t classic_palette_entries(const bmp_headers& headers) noexcept {
    switch (headers.bit_count) {
        case 1: return 2;
        case 4: return headers.colours_used != 0 ? headers.colours_used : 16;
        case 8: return headers.colours_used != 0 ? headers.colours_used : 256;
        default: return 0;
    }
}

std::uint64_t declared_palette_entries(const bmp_headers& headers) noexcept {
    // Depth 0 must stop here, or the shift below would yield one entry.
    if (headers.bit_count == 0 || headers.bit_count > 8) {
        return 0;
    }
    // Depth 2 gets 4 entries; unlike the classic count, depth 1 heeds `colours_used`.
    return headers.colours_used != 0 ? headers.colours_used : std::uint64_t{1} << headers.bit_count;
}

}  // namespace

data_layout locate_data(const bmp_headers& headers) noexcept {
    return place_data(std::uint64_t{file_header_bytes} + headers.header_size,
                      classic_palette_entries(headers), palette_entry_bytes, headers.pixel_offset);
}

data_layout locate_declared_data(const bmp_headers& headers) noexcept {
    const std::uint32_t entry_bytes = headers.header_size == os2_core_header_bytes
                                          ? os2_palette_entry_bytes
                                          : palette_entry_bytes;
    // Masks push the palette back: 14 + 40 + 12 = 66.
    return place_data(std::uint64_t{file_header_bytes} + headers.header_size + headers.mask_bytes,
                      declared_palette_entries(headers), entry_bytes, headers.pixel_offset);
}

}  // namespace tavbmp

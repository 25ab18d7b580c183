/*
 * Computes where a file's palette and pixel rows lie and how long the rows are, from header values
 * alone and without reading the file. classic_extent_of combines the other functions: it places
 * the palette after the headers, settles where the rows start and multiplies row length by height.
 * It expects a loaded depth; the row functions assume one as well.
 */
#include "classic_layout.h"

#include <algorithm>

namespace tavbmp::info {

namespace {

constexpr std::uint64_t file_header_bytes = 14;
constexpr std::uint64_t palette_entry_bytes = 4;

std::uint64_t palette_entries_wanted(int depth, std::uint32_t colours_used) noexcept {
    switch (depth) {
        case 1: return 2;
        // A stated colour count is taken as it is, even above the full table.
        case 4: return colours_used != 0 ? colours_used : 16;
        case 8: return colours_used != 0 ? colours_used : 256;
        default: return 0;
    }
}

}  // namespace

bool is_loaded_depth(int depth) noexcept {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

std::int64_t file_row_bytes(int depth, std::int64_t width) noexcept {
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 16 bytes.
    return (width * depth + 31) / 32 * 4;
}

std::int64_t buffer_row_bytes(int depth, std::int64_t width) noexcept {
    // Depths 4 and 8 also become 3 bytes a pixel here.
    return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
}

std::optional<classic_extent> classic_extent_of(const bmp_info& record,
                                                const stored_fields& stored) noexcept {
    if (!stored.header_size || !stored.pixel_offset || !stored.colours_used) {
        return std::nullopt;
    }
    const int depth = record.bits_per_pixel;
    const std::uint64_t palette_start = file_header_bytes + *stored.header_size;
    const std::uint64_t wanted = palette_entries_wanted(depth, *stored.colours_used);
    classic_extent extent{};
    if (*stored.pixel_offset > palette_start) {
        // With a 40-byte header and an offset of 1078, room is (1078 - 54) / 4 = 256 entries.
        const std::uint64_t room = (*stored.pixel_offset - palette_start) / palette_entry_bytes;
        extent.palette_entries = std::min(wanted, room);
        extent.rows_start = *stored.pixel_offset;
    } else {
        extent.palette_entries = wanted;
        extent.rows_start = palette_start + wanted * palette_entry_bytes;
    }
    extent.palette_end = palette_start + extent.palette_entries * palette_entry_bytes;
    const bool has_columns = record.width > 0;
    extent.file_row_bytes = has_columns ? file_row_bytes(depth, record.width) : 0;
    // Below 2^33 bytes a row and 2^31 rows: the product fits.
    const bool has_rows = has_columns && record.height > 0;
    extent.rows_end =
        extent.rows_start + (has_rows ? static_cast<std::uint64_t>(extent.file_row_bytes) *
                                            static_cast<std::uint64_t>(record.height)
                                      : 0);
    return extent;
}

}  // namespace tavbmp::info

// Everything save_bmp decides before it touches the file: the header, the
// palette and the row sizes for the requested depth.
#pragma once

#include <array>
#include <cstdint>

#include "image/bmp_layout.h"

namespace tavbmp {

// Rows that are converted (depth 1) or small are staged in a buffer of at
// most this size (or of one row, when a row is larger) and written a batch at
// a time: few system calls, and a batch that stays in the cache between
// filling and writing.
inline constexpr std::int64_t save_staging_bytes = std::int64_t{256} * 1024;

// Rows of at least this size go from the caller's buffer to the file with no
// copy, gathered many to a system call; smaller rows cost the system more as
// pieces of a gathered write than as bytes copied into the staging buffer.
inline constexpr std::int64_t smallest_gathered_row = 2048;

struct save_plan {
    int depth;
    std::int32_t width;
    std::int32_t height;
    headers_block header;
    std::uint32_t palette_bytes;
    std::uint32_t file_row_bytes;   // padded row in the file
    std::uint32_t pixel_row_bytes;  // bytes read from each caller row
};

// False for a depth other than 1, 8 and 24, a negative width or height, a
// file past 4 GiB, or a resolution whose pixels per metre overflow an int32.
bool plan_save(int depth, std::int32_t width, std::int32_t height, std::int32_t dots_per_inch,
               save_plan& plan) noexcept;

using saved_palette = std::array<std::uint8_t, 256 * palette_entry_bytes>;

// Depth 1: black then white; depth 8: a grey ramp, entry i = (i, i, i).
saved_palette make_saved_palette(int depth) noexcept;

}  // namespace tavbmp

// Everything a save decides before it writes a byte: the headers, the
// palette and the row sizes for the caller's layout, and how its rows become
// file rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/bmp_layout.h"
#include "image/pixel_layout.h"

namespace tavbmp {

// Rows that are converted or small are staged in a buffer of at most this
// size (or of one row, when a row is larger) and written a batch at a time:
// few system calls, and a batch that stays in the cache between filling and
// writing.
inline constexpr std::int64_t save_staging_bytes = std::int64_t{256} * 1024;

// Rows of at least this size go from the caller's buffer to the file with no
// copy, gathered many to a system call; smaller rows cost the system more as
// pieces of a gathered write than as bytes copied into the staging buffer.
inline constexpr std::int64_t smallest_gathered_row = 2048;

// The caller's pixels and the file they become.
enum class saved_format {
    refused,  // a depth or layout nothing is saved from
    mono,     // 1 bit, 1 = black: a 1-bit file, black first in its palette
    gray,     // 1 byte: an 8-bit file with a grey ramp
    bgr,      // 3 bytes: a 24-bit file, the bytes as they are
    rgb,      // 3 bytes: a 24-bit file, red and blue swapped
    bgra,     // 4 bytes: a 32-bit file with alpha, the bytes as they are
    rgba,     // 4 bytes: a 32-bit file with alpha, red and blue swapped
    indexed,  // 1 byte, a palette index: a 1-, 2-, 4- or 8-bit file with the caller's
              // palette, its rows as they are or run-length coded
    rgb_565,  // a layout's pixels: a 16-bit file of 5-6-5 bit fields
    rgb_555,  // a layout's pixels: a 16-bit file of 5-5-5 pixels
};

// What the caller asks to save: a file name aside, save_bmp's arguments
// with the depth turned into the format.
struct save_request {
    const std::uint8_t* pixels;
    std::int32_t width;
    std::int32_t height;
    std::int32_t dots_per_inch;
    saved_format format;
    std::int64_t stride;  // bytes from one caller row to the next
    // indexed: the caller's palette of 4-byte entries, the file's depth and coding.
    const std::uint8_t* palette = nullptr;
    std::int32_t palette_entries = 0;
    std::int32_t bits_per_index = 0;
    bool run_length = false;
    // rgb_565, rgb_555: the layout of the caller's pixels.
    pixel_layout layout = pixel_layout::bgr;
};

using saved_palette = std::array<std::uint8_t, 256 * palette_entry_bytes>;

struct save_plan {
    saved_format format;
    std::int32_t width;
    std::int32_t height;
    saved_headers_block header;
    std::uint32_t header_bytes;
    std::uint32_t palette_bytes;
    std::uint32_t file_row_bytes;     // padded row in the file (not run-length coded)
    std::uint32_t pixel_row_bytes;    // bytes read from each caller row
    std::uint32_t file_bytes;         // the whole file: headers, palette and rows
    saved_palette palette;            // its first palette_bytes are written
    int bits_per_index;               // indexed
    bool run_length;                  // indexed: rows as run-length codes
    std::uint32_t largest_coded_row;  // run-length coded: the most bytes of one row
    pixel_layout layout;              // rgb_565, rgb_555
};

// The format save_bmp writes at a depth: 1, 8 and 24; refused for the others.
saved_format format_for_depth(std::int32_t bits_per_pixel) noexcept;

// False for a refused format, a negative width or height, a file past
// 4 GiB, a resolution whose pixels per metre overflow an int32, or no pixels
// for an image that has some (width and height above 0); for indexed, also
// a depth other than 1, 2, 4 and 8, no palette, 0 entries or more than the
// depth holds, run-length coding at a depth other than 4 and 8, or an index
// past the palette (every row is read: the file's size needs the coded
// rows' too).
bool plan_save(const save_request& request, save_plan& plan) noexcept;

// Whether the rows of a plan are written as the caller holds them (true), or
// converted first.
bool rows_written_as_held(const save_plan& plan) noexcept;

// Writes `row_count` file rows at `destination`, one after the other, from
// the caller's row `last_row` upward (the file is bottom-up): the pixel bytes
// copied, complemented (mono) or with red and blue swapped (rgb, rgba), and
// the padding zeroed.
void fill_file_rows(const save_plan& plan, const std::uint8_t* pixels, std::int64_t stride,
                    std::int32_t last_row, std::int32_t row_count,
                    std::uint8_t* destination) noexcept;

// Run-length coded rows: writes the codes of the caller's row `row`, its end
// of line included, at `destination`, with room for plan.largest_coded_row
// bytes, and returns their count. The file is bottom-up: the last row comes
// first; the end of the bitmap follows the first row (encode_rle_end).
std::size_t fill_coded_row(const save_plan& plan, const std::uint8_t* pixels, std::int64_t stride,
                           std::int32_t row, std::uint8_t* destination) noexcept;

// The start of the caller's row `row`; a negative stride walks up the buffer.
inline const std::uint8_t* caller_row(const std::uint8_t* pixels, std::int32_t row,
                                      std::int64_t stride) noexcept {
    return pixels + static_cast<std::ptrdiff_t>(row * stride);
}

}  // namespace tavbmp

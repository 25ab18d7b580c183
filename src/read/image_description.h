// What the converting reader makes of a file's headers: how its pixels are
// coded, how many rows there are and in which order, and where the palette
// and the rows stand. Files it does not decode get no description.
#pragma once

#include <cstdint>

#include "image/bit_fields.h"
#include "image/bmp_layout.h"
#include "read/data_layout.h"
#include "read/input_source.h"

namespace tavbmp {

enum class pixel_coding {
    indices,  // 1, 2, 4 or 8 bits through the palette, rows as stored
    rle8,
    rle4,
    rle24,  // OS/2's 24-bit run-length coding
    bgr_24,
    fields,  // 16 or 32 bits of bit fields (plain 16- and 32-bit files too)
};

// Whether the pixels are indices into a palette: what the INDEX layout gives.
constexpr bool holds_palette_indices(pixel_coding coding) noexcept {
    return coding == pixel_coding::indices || coding == pixel_coding::rle8 ||
           coding == pixel_coding::rle4;
}

struct image_description {
    std::int32_t width;   // 0 or more
    std::int32_t height;  // rows: 0 or more, whatever the file's row order
    bool top_down;
    int bits_per_pixel;
    pixel_coding coding;
    channel_masks masks;  // fields only
    data_layout layout;
};

// False for a file the converting reader does not decode: an information
// header shorter than 16 bytes and not OS/2's 12; a negative width; a depth
// and compression it does not take (embedded JPEG or PNG, Huffman, 64 bits);
// unusable masks; or rows of plain pixels past 2^31 - 1 bytes.
bool describe_image(const bmp_headers& headers, image_description& image) noexcept;

// The headers read from `source` and what they describe; false for a file
// the converting reader refuses from its headers.
bool read_image_description(input_source& source, bmp_headers& headers,
                            image_description& image) noexcept;

// Bytes of one stored row of plain pixels, padded to 4 bytes.
constexpr std::int64_t stored_row_bytes(std::int64_t width, int bits_per_pixel) noexcept {
    return (width * bits_per_pixel + 31) / 32 * 4;
}

}  // namespace tavbmp

// Saving an image as a BMP file's bytes or as a file: the library's calls in
// the order a Node.js call makes them, with no JavaScript in them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmp_source.h"
#include "output_store.h"

namespace tavbmp_node {

// A palette entry as the savers take it: blue, green, red, 0.
constexpr std::size_t palette_entry_bytes = 4;

// The kind of file the rows become, which picks the saver.
struct file_format {
    // A colour or grey layout: 0 for its own depth (save_BMP_image), or
    // BMP_SAVE_565 or BMP_SAVE_555 for 16 bits (save_BMP_image16).
    std::int32_t sixteen_bit;
    // BMP_LAYOUT_INDEX (save_BMP_indexed): `palette_entries` entries of 4
    // bytes (blue, green, red, 0), the depth and the BMP_COMPRESSION_ code.
    const std::uint8_t* palette;
    std::int32_t palette_entries;
    std::int32_t bits_per_pixel;
    std::int32_t compression;
};

// The caller's pixels as the savers take them, row r at pixels + r * stride,
// and the file they become.
struct image_rows {
    const std::uint8_t* pixels;
    std::int32_t width;
    std::int32_t height;
    std::int32_t layout;  // a BMP_LAYOUT_ code
    std::int32_t stride;
    std::int32_t dots_per_inch;
    file_format format;
};

struct encoded_file {
    bmp_status status = BMP_OK;  // the library's, or an addon_status
    std::size_t byte_count = 0;  // in the store
};

// The bytes the memory saver of the image's format writes, into a block of
// `store` of their size.
encoded_file encode_image(const image_rows& image, output_store& store) noexcept;

struct written_file {
    bmp_status status = BMP_OK;  // the library's, or save_refused
    int system_error = 0;        // after -1: errno (GetLastError on Windows)
};

// The file saver of the image's format into the file `path`, after the size
// check that the memory saver makes without touching anything, so that a -1
// from the file saver is always the system's refusal and its code is the
// reason.
written_file write_image(const path_char* path, const image_rows& image) noexcept;

}  // namespace tavbmp_node

// The converting reader's benchmark images: files of the kinds hosts meet
// (32-bit with and without an alpha mask, top-down 24-bit, 16-bit 5-6-5,
// RLE8 and RLE4), each made with the pixels a correct reader places in the
// layout a host asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class file_kind {
    alpha_32,     // 108-byte header, BI_BITFIELDS, masks for blue, green, red and alpha
    bgrx_32,      // 40-byte header, BI_RGB: blue, green, red and an unused byte (0)
    top_down_24,  // 40-byte header, rows stored top row first (a negative height)
    rgb_565,      // 40-byte header, BI_BITFIELDS with the 5-6-5 masks
    rle8_scan,    // a grey A4 page of text: long runs of white, short dark runs and edges
    rle8_photo,   // a photo-like image in 256 colours: short runs and absolute runs
    rle4,         // a 16-colour drawing: runs, two-colour dithers and absolute runs
};

struct conversion_case {
    std::string name;  // "A4", "3000x2000"
    std::int32_t width;
    std::int32_t height;
    file_kind kind;
    std::int32_t layout;  // BMP_LAYOUT_RGB, _BGRA or _RGBA
    bool has_goal;        // the full run's images have goals; the short run's stand-ins do not
};

// The file's bytes, and the pixels a reader places: tight rows in the case's
// layout, top row first.
struct conversion_image {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> expected;
};

conversion_image make_conversion_image(const conversion_case& image);

// "alpha32", "bgrx32", "topdown24", "rgb565", "rle8scan", "rle8photo", "rle4".
const char* kind_label(file_kind kind);
// What the file is, in a few words, for the notes under the table.
const char* kind_description(file_kind kind);
bool is_rle(file_kind kind);

// "RGB", "BGRA", "RGBA", "INDEX"; bytes a pixel of the layout takes.
const char* layout_name(std::int32_t layout);
int layout_bytes(std::int32_t layout);

// A BMP file with a 40-byte header, stamped 300 dpi: `extra` (masks or a
// palette of `colours` entries) follows it, then `data`, the pixel rows as
// stored (or their run-length codes). A negative height stores the rows top
// row first.
std::vector<std::uint8_t> bmp_file(std::int32_t width, std::int32_t height, int bits,
                                   std::uint32_t compression,
                                   const std::vector<std::uint8_t>& extra, std::uint32_t colours,
                                   const std::vector<std::uint8_t>& data);

// A BMP file as a host has it: its name, and its bytes for the loads from memory.
struct encoded_image {
    const std::string& path;
    const std::vector<std::uint8_t>& bytes;
    bool from_memory;
};

}  // namespace bench

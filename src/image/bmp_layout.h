// The on-disk layout of a BMP: a 14-byte file header, an information header
// (40 bytes in the files the classic readers take; 12 in OS/2 1.x files, 16
// to 64 in OS/2 2.x ones, up to 124 in later Windows ones), bit-field masks
// after a 40-byte header that asks for them, an optional palette of 4-byte
// entries (3-byte in OS/2 1.x files), then the pixel rows, bottom row first
// unless the height is negative, each padded to a multiple of 4 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "image/bit_fields.h"

namespace tavbmp {

inline constexpr std::uint32_t file_header_bytes = 14;
inline constexpr std::uint32_t info_header_bytes = 40;
inline constexpr std::uint32_t headers_bytes = file_header_bytes + info_header_bytes;
inline constexpr std::uint16_t bmp_signature = 0x4D42;       // "BM", little-endian
inline constexpr std::uint32_t palette_entry_bytes = 4;      // blue, green, red, reserved
inline constexpr std::uint32_t os2_palette_entry_bytes = 3;  // blue, green, red
// OS/2 1.x: 16-bit width and height, planes and bit count, nothing more.
inline constexpr std::uint32_t os2_core_header_bytes = 12;
// The largest information header whose fields mean something (Windows' fifth
// version); anything a longer one holds past it is skipped.
inline constexpr std::uint32_t largest_info_header_bytes = 124;

// biCompression values. 3 and 4 mean Huffman 1-D and 24-bit RLE in OS/2 2.x
// files; 4 and 5 are embedded JPEG and PNG in Windows ones.
namespace compression {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t rle8 = 1;
inline constexpr std::uint32_t rle4 = 2;
inline constexpr std::uint32_t bit_fields = 3;
inline constexpr std::uint32_t jpeg_or_os2_rle24 = 4;
inline constexpr std::uint32_t png = 5;
inline constexpr std::uint32_t alpha_bit_fields = 6;
}  // namespace compression

using file_header_block = std::array<std::uint8_t, file_header_bytes>;
using info_header_block = std::array<std::uint8_t, info_header_bytes>;

// Field offsets within the 54 bytes of file header followed by information header.
namespace field {
inline constexpr std::uint32_t type = 0;
inline constexpr std::uint32_t file_size = 2;
inline constexpr std::uint32_t pixel_offset = 10;
inline constexpr std::uint32_t header_size = 14;
inline constexpr std::uint32_t width = 18;
inline constexpr std::uint32_t height = 22;
inline constexpr std::uint32_t planes = 26;
inline constexpr std::uint32_t bit_count = 28;
inline constexpr std::uint32_t compression = 30;
inline constexpr std::uint32_t image_size = 34;
inline constexpr std::uint32_t x_pixels_per_metre = 38;
inline constexpr std::uint32_t y_pixels_per_metre = 42;
inline constexpr std::uint32_t colours_used = 46;
inline constexpr std::uint32_t colours_important = 50;
// Bit-field masks: inside headers of 52 bytes and more, or right after a
// 40-byte one.
inline constexpr std::uint32_t red_mask = 54;
inline constexpr std::uint32_t green_mask = 58;
inline constexpr std::uint32_t blue_mask = 62;
inline constexpr std::uint32_t alpha_mask = 66;
// Windows' fourth and fifth versions: the colour space, and in the fifth an
// embedded or linked profile, its offset counted from the information
// header's start.
inline constexpr std::uint32_t colour_space = 70;
inline constexpr std::uint32_t profile_data = 126;
inline constexpr std::uint32_t profile_size = 130;
}  // namespace field

// OS/2 1.x headers hold 16-bit fields, counted from the start of the file.
namespace os2_field {
inline constexpr std::uint32_t width = 18;
inline constexpr std::uint32_t height = 20;
inline constexpr std::uint32_t planes = 22;
inline constexpr std::uint32_t bit_count = 24;
}  // namespace os2_field

inline std::uint16_t load_u16(const std::uint8_t* bytes) noexcept {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t load_u32(const std::uint8_t* bytes) noexcept {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::int32_t load_i32(const std::uint8_t* bytes) noexcept {
    return static_cast<std::int32_t>(load_u32(bytes));
}

inline void store_u16(std::uint8_t* bytes, std::uint16_t value) noexcept {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void store_u32(std::uint8_t* bytes, std::uint32_t value) noexcept {
    for (int shift = 0; shift < 32; shift += 8) {
        *bytes++ = static_cast<std::uint8_t>(value >> shift);
    }
}

// The fields of the two headers. The readers ignore file_size, planes,
// image_size, y_pixels_per_metre and colours_important; tavbmp-info shows them.
// Fields a shorter header does not hold are zero.
struct bmp_headers {
    std::uint16_t type;
    std::uint32_t file_size;     // bfSize, as the writer stated it
    std::uint32_t pixel_offset;  // bfOffBits
    std::uint32_t header_size;   // biSize
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bit_count;
    std::uint32_t compression;
    std::uint32_t image_size;  // biSizeImage
    std::int32_t x_pixels_per_metre;
    std::int32_t y_pixels_per_metre;
    std::uint32_t colours_used;
    std::uint32_t colours_important;
    // Read only by the converting reader, as the header declares them.
    channel_masks masks;
    std::uint32_t mask_bytes;  // masks stored after the information header
    // Headers of 108 and 124 bytes: bV4CSType; of 124: bV5ProfileData and
    // bV5ProfileSize. Described, never used to decode.
    std::uint32_t colour_space;
    std::uint32_t profile_data;
    std::uint32_t profile_size;
};

// The fields of a 40-byte information header, whatever size it declares.
bmp_headers decode_headers(const file_header_block& file_header,
                           const info_header_block& info_header) noexcept;

// The fields of an information header read as long as it declares itself
// (at most largest_info_header_bytes): `info_header` holds `info_bytes` bytes,
// its size field first. Masks are taken from headers of 52, 56, 108 and 124
// bytes; OS/2 2.x headers of other sizes up to 64 bytes hold other fields there.
bmp_headers decode_declared_headers(const file_header_block& file_header,
                                    const std::uint8_t* info_header,
                                    std::uint32_t info_bytes) noexcept;

// The bytes of masks that follow the information header: 12 (red, green,
// blue) or 16 (and alpha) after a 40-byte header asking for bit fields.
std::uint32_t trailing_mask_bytes(const bmp_headers& headers) noexcept;

// Reads masks that followed the information header into `headers`.
void decode_trailing_masks(const std::uint8_t* masks, bmp_headers& headers) noexcept;

// The headers a saved file starts with: the file header and a 40-byte
// information header, or Windows' 108-byte fourth version, which holds the
// masks of 32-bit pixels with alpha in a form every reader takes.
inline constexpr std::uint32_t v4_header_bytes = 108;
using saved_headers_block = std::array<std::uint8_t, file_header_bytes + v4_header_bytes>;

// The fields of a saved file's headers; every field not given is zero.
struct saved_header_fields {
    std::uint32_t file_size;
    std::uint32_t pixel_offset;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bit_count;
    std::int32_t pixels_per_metre;
    std::uint32_t colours_used;
    // Bit fields: a 108-byte header (sRGB colour space) when masks.alpha is
    // set; when only the colours' masks are, a 40-byte header followed by
    // them; otherwise a 40-byte header without masks.
    channel_masks masks;
    std::uint32_t image_size;  // biSizeImage, written with masks or a compression only
    std::uint32_t compression = compression::none;  // of a file without masks
};

// The block, and how many of its bytes the headers take (54, 66 or 122).
saved_headers_block encode_headers(const saved_header_fields& fields,
                                   std::uint32_t* header_bytes) noexcept;

}  // namespace tavbmp

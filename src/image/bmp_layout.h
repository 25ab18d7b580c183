// The on-disk layout of a BMP: a 14-byte file header, an information header
// of at least 40 bytes, an optional palette of 4-byte entries, then the pixel
// rows, bottom row first, each padded to a multiple of 4 bytes.
#pragma once

#include <array>
#include <cstdint>

namespace tavbmp {

inline constexpr std::uint32_t file_header_bytes = 14;
inline constexpr std::uint32_t info_header_bytes = 40;
inline constexpr std::uint32_t headers_bytes = file_header_bytes + info_header_bytes;
inline constexpr std::uint16_t bmp_signature = 0x4D42;   // "BM", little-endian
inline constexpr std::uint32_t palette_entry_bytes = 4;  // blue, green, red, reserved

using file_header_block = std::array<std::uint8_t, file_header_bytes>;
using info_header_block = std::array<std::uint8_t, info_header_bytes>;
using headers_block = std::array<std::uint8_t, headers_bytes>;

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
}  // namespace field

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
};

bmp_headers decode_headers(const file_header_block& file_header,
                           const info_header_block& info_header) noexcept;

// The header a saved file starts with; every field not given is zero.
struct saved_header_fields {
    std::uint32_t file_size;
    std::uint32_t pixel_offset;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bit_count;
    std::int32_t pixels_per_metre;
    std::uint32_t colours_used;
};

headers_block encode_headers(const saved_header_fields& fields) noexcept;

}  // namespace tavbmp

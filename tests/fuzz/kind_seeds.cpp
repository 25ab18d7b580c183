// Seeds of the kinds only the converting reader decodes, written byte by
// byte: RLE streams with every code, OS/2 headers, 16- and 32-bit pixels
// with and without bit fields, top-down rows.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "fuzz/seed_corpus.h"

namespace tavbmp::fuzz {

using test::bytes;

namespace {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::uint32_t bi_rle4 = 2;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t os2_huffman = 3;  // with an OS/2 2.x header
constexpr std::uint32_t os2_rle24 = 4;    // with an OS/2 2.x header
constexpr std::uint32_t bi_alphabitfields = 6;

void put16(bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

bytes joined(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The information header as Windows lays it out (OS/2 2.x shares its first
// 40 bytes), cut or zero-extended to `size` bytes; red, green, blue and
// alpha masks where a header of 52 or 56 bytes or more holds them, and the
// sRGB colour space in a header of 108 or more.
struct info_fields {
    std::uint32_t size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t depth = 8;
    std::uint32_t compression = bi_rgb;
    std::uint32_t colours_used = 0;
    std::array<std::uint32_t, 4> masks{};

    bytes build() const {
        bytes out;
        put32(out, size);
        put32(out, static_cast<std::uint32_t>(width));
        put32(out, static_cast<std::uint32_t>(height));
        put16(out, 1);
        put16(out, depth);
        put32(out, compression);
        put32(out, 0);     // image size
        put32(out, 2835);  // 72 dpi across
        put32(out, 2835);  // and down
        put32(out, colours_used);
        put32(out, 0);  // important colours
        for (const std::uint32_t mask : masks) {
            put32(out, mask);
        }
        out.resize(std::max<std::size_t>(size, 60), 0);
        if (size >= 108) {
            out[56] = 'B';  // the colour space, 'sRGB' as a little-endian word
            out[57] = 'G';
            out[58] = 'R';
            out[59] = 's';
        }
        out.resize(size);
        return out;
    }
};

// A whole file: the 14-byte header, then the parts, the pixels at their end.
bytes bmp_file(const bytes& info, const bytes& colour_table, const bytes& pixels) {
    bytes out{'B', 'M'};
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + colour_table.size());
    put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(out, 0);
    put32(out, offset);
    return joined({out, info, colour_table, pixels});
}

// Palette entries of four bytes (blue, green, red, unused) or, for OS/2 1.x, three.
bytes palette(std::size_t entries, std::size_t entry_bytes = 4) {
    bytes out;
    for (std::size_t k = 0; k < entries; ++k) {
        out.push_back(static_cast<std::uint8_t>(40 * k + 10));
        out.push_back(static_cast<std::uint8_t>(255 - 30 * k));
        out.push_back(static_cast<std::uint8_t>(70 * k + 5));
        if (entry_bytes == 4) {
            out.push_back(static_cast<std::uint8_t>(k));  // ignored
        }
    }
    return out;
}

bytes masks_after_header(std::initializer_list<std::uint32_t> masks) {
    bytes out;
    for (const std::uint32_t mask : masks) {
        put32(out, mask);
    }
    return out;
}

// The 12-byte OS/2 1.x header: 16-bit width and height, 3-byte palette entries.
bytes os2_core_file(std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                    std::size_t entries, const bytes& pixels) {
    bytes info;
    put32(info, 12);
    put16(info, width);
    put16(info, height);
    put16(info, 1);
    put16(info, depth);
    return bmp_file(info, palette(entries, 3), pixels);
}

// Rows of `row_bytes` bytes counting up from `first`, stored as they stand.
bytes rows(std::size_t row_bytes, std::size_t count, std::uint8_t first, unsigned step) {
    bytes out(row_bytes * count);
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = static_cast<std::uint8_t>(first + k * step);
    }
    return out;
}

// 8x6, bottom-up: a run and an odd absolute run (padded), a run past the
// row's end, a delta across a row, an index past the palette, then the end
// of the bitmap before the last row is done.
const bytes rle8_codes = {
    3,  1, 0, 3, 2, 3, 2, 0, 2, 1, 0, 0,  // row 0: run, absolute 3 + pad, run
    10, 2, 0, 0,                          // row 1: a run clipped at the edge
    0,  2, 3, 1, 2, 3, 0, 0,              // row 2: delta right 3 and up 1, run on row 3
    4,  5, 0, 0,                          // row 4: index 5 of 4 entries
    1,  1, 0, 1,                          // row 5: one pixel, end of bitmap
};

// 9x5, bottom-up: runs of alternating nibbles, absolute runs of 3 and 5
// nibbles (padded), a delta, a run past the edge, end of bitmap.
const bytes rle4_codes = {
    5,  0x12, 0,    3,    0x34, 0x50, 1, 0x66, 0, 0,  // row 0
    0,  5,    0x12, 0x34, 0x50, 0,                    // row 1: absolute 5 nibbles + pad
    4,  0x7F, 0,    0,                                // row 1 ends after 9 pixels
    0,  2,    2,    1,    3,    0xAB, 0, 0,           // row 2: delta right 2, up 1; run on row 3
    12, 0xCD, 0,    1,                                // row 4: clipped run, end of bitmap
};

// 5x3, bottom-up, OS/2's 24-bit RLE: count then blue, green, red; absolute
// runs of pixels padded to an even length; a delta; end of bitmap.
const bytes rle24_codes = {
    2, 10, 20, 30, 0, 3,   1,   2,  3, 4, 5, 6, 7, 8, 9, 0, 0, 0,  // row 0
    0, 2,  1,  1,  1, 200, 100, 50, 0, 1,                          // delta to row 2, one pixel, end
};

bytes rle8_file(std::int32_t height, const bytes& codes) {
    info_fields info;
    info.width = 8;
    info.height = height;
    info.compression = bi_rle8;
    info.colours_used = 4;
    return bmp_file(info.build(), palette(4), codes);
}

bytes rle4_file(const bytes& codes) {
    info_fields info;
    info.width = 9;
    info.height = 5;
    info.depth = 4;
    info.compression = bi_rle4;
    info.colours_used = 16;
    return bmp_file(info.build(), palette(16), codes);
}

// 3 pixels a row, `rows_count` rows of `depth` bits with bit fields in
// `header_size` bytes (or after a 40-byte header), pixels counting up.
bytes bit_field_file(std::uint32_t header_size, std::int32_t height, std::uint16_t depth,
                     std::uint32_t compression, std::array<std::uint32_t, 4> masks) {
    info_fields info;
    info.size = header_size;
    info.width = 3;
    info.height = height;
    info.depth = depth;
    info.compression = compression;
    info.masks = masks;
    const std::size_t row_bytes = depth == 16 ? 8 : 12;
    const std::size_t count = static_cast<std::size_t>(height < 0 ? -height : height);
    bytes after_header;
    if (header_size == 40 && compression == bi_bitfields) {
        after_header = masks_after_header({masks[0], masks[1], masks[2]});
    } else if (header_size == 40 && compression == bi_alphabitfields) {
        after_header = masks_after_header({masks[0], masks[1], masks[2], masks[3]});
    }
    return bmp_file(info.build(), after_header, rows(row_bytes, count, 0x31, 37));
}

bytes palette_file(std::int32_t height, std::uint16_t depth, std::size_t entries) {
    info_fields info;
    info.width = 7;
    info.height = height;
    info.depth = depth;
    info.colours_used = static_cast<std::uint32_t>(entries);
    const std::size_t row_bytes = 4 * ((7 * std::size_t{depth} + 31) / 32);
    const std::size_t count = static_cast<std::size_t>(height < 0 ? -height : height);
    return bmp_file(info.build(), palette(entries), rows(row_bytes, count, 3, 29));
}

bytes os2_v2_file(std::uint32_t header_size, std::uint16_t depth, std::uint32_t compression,
                  const bytes& pixels, std::int32_t width, std::int32_t height) {
    info_fields info;
    info.size = header_size;
    info.width = width;
    info.height = height;
    info.depth = depth;
    info.compression = compression;
    const std::size_t entries = depth <= 8 ? std::size_t{1} << depth : 0;
    return bmp_file(info.build(), palette(entries), pixels);
}

}  // namespace

seed_list kind_seeds() {
    constexpr std::array<std::uint32_t, 4> rgb565 = {0xF800, 0x07E0, 0x001F, 0};
    constexpr std::array<std::uint32_t, 4> rgb555 = {0x7C00, 0x03E0, 0x001F, 0};
    constexpr std::array<std::uint32_t, 4> argb4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
    constexpr std::array<std::uint32_t, 4> xrgb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    constexpr std::array<std::uint32_t, 4> argb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    constexpr std::array<std::uint32_t, 4> wide_fields = {0x3FF00000, 0x000FFC00, 0x000003FF,
                                                          0xC0000000};
    constexpr std::array<std::uint32_t, 4> overlapping = {0x00FFFF00, 0x0000FFFF, 0x000000FF, 0};
    const bytes rle8 = rle8_file(6, rle8_codes);
    const bytes rle4 = rle4_file(rle4_codes);
    bytes eol_storm = {2, 1};
    for (int k = 0; k < 300; ++k) {
        eol_storm.insert(eol_storm.end(), {0, 0});
    }
    return {
        {"rle8-runs-absolute-delta-eob", rle8},
        {"rle8-no-end-of-bitmap", rle8_file(6, bytes(rle8_codes.begin(), rle8_codes.end() - 2))},
        {"rle8-delta-past-image", rle8_file(6, {0, 2, 255, 255, 5, 1, 0, 1})},
        {"rle8-absolute-past-row", rle8_file(2, {0, 11, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 0, 0, 1})},
        {"rle8-end-of-line-past-image", rle8_file(4, eol_storm)},
        {"rle8-top-down", rle8_file(-6, rle8_codes)},
        {"rle8-cut-in-absolute-run", test::truncated(rle8, rle8.size() - 28)},
        {"rle4-runs-odd-absolute-delta-eob", rle4},
        {"rle4-cut-in-absolute-run", test::truncated(rle4, rle4.size() - 18)},
        {"os2-v1-pal8", os2_core_file(4, 3, 8, 3, rows(4, 3, 0, 1))},
        {"os2-v1-pal1", os2_core_file(11, 2, 1, 2, rows(4, 2, 0x5A, 17))},
        {"os2-v1-pal4-short-palette", os2_core_file(5, 2, 4, 5, rows(4, 2, 0x0F, 0x11))},
        {"os2-v1-rgb24", os2_core_file(2, 2, 24, 0, rows(8, 2, 9, 23))},
        {"os2-v2-64-pal8", os2_v2_file(64, 8, bi_rgb, rows(4, 2, 250, 1), 3, 2)},
        {"os2-v2-16-pal4", os2_v2_file(16, 4, bi_rgb, rows(4, 3, 0x12, 0x11), 5, 3)},
        {"os2-v2-rle24", os2_v2_file(64, 24, os2_rle24, rle24_codes, 5, 3)},
        {"os2-v2-huffman", os2_v2_file(64, 1, os2_huffman, rows(4, 2, 0, 1), 8, 2)},
        {"rgb16-555", bit_field_file(40, 2, 16, bi_rgb, {})},
        {"rgb16-565-bitfields", bit_field_file(40, 3, 16, bi_bitfields, rgb565)},
        {"rgb16-555-v4-bitfields", bit_field_file(108, 2, 16, bi_bitfields, rgb555)},
        {"rgba16-4444-v4", bit_field_file(108, 2, 16, bi_bitfields, argb4444)},
        {"rgb16-565-top-down", bit_field_file(40, -3, 16, bi_bitfields, rgb565)},
        {"rgb32-fourth-byte-ignored", bit_field_file(40, 2, 32, bi_rgb, {})},
        {"rgb32-bitfields", bit_field_file(40, 2, 32, bi_bitfields, xrgb)},
        {"rgb32-52-byte-header", bit_field_file(52, 2, 32, bi_bitfields, xrgb)},
        {"rgba32-56-byte-header", bit_field_file(56, 2, 32, bi_bitfields, argb)},
        {"rgba32-v4", bit_field_file(108, 2, 32, bi_bitfields, argb)},
        {"rgba32-v5-top-down", bit_field_file(124, -2, 32, bi_bitfields, argb)},
        {"rgba32-alphabitfields", bit_field_file(40, 2, 32, bi_alphabitfields, argb)},
        {"rgba32-10-10-10-2", bit_field_file(108, 2, 32, bi_bitfields, wide_fields)},
        {"rgb32-overlapping-masks", bit_field_file(40, 2, 32, bi_bitfields, overlapping)},
        {"pal1-top-down", palette_file(-3, 1, 2)},
        {"pal2", palette_file(3, 2, 4)},
        {"pal4-top-down", palette_file(-2, 4, 16)},
        {"pal8-top-down-short-palette", palette_file(-2, 8, 20)},
    };
}

}  // namespace tavbmp::fuzz

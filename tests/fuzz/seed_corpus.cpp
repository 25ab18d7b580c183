/*
 * Turns short recipes into named byte strings that fuzzing starts from. For the readers, a helper
 * fills in a bitmap whose pixel bytes fit its size, a recipe may then change single fields so that
 * header and data disagree, and the finished bytes are stored under a name; the seeds of
 * kind_seeds() are appended last. For the savers the blocks are written out by hand, because there
 * the bytes are call arguments and not a file. Everything is computed from constants, so the seeds
 * are the same on each run.
 */
#include "fuzz/seed_corpus.h"

namespace tavbmp::fuzz {

using test::bmp_builder;
using test::bytes;

namespace {

// Byte k is k * step + 1 modulo 256: step 7 gives 1, 8, 15 and so on. With an odd step, 256 bytes
// in a row are all different, so a shifted or swapped byte shows.
bytes counting(std::size_t count, unsigned step) {
    bytes out(count);
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = static_cast<std::uint8_t>(k * step + 1);
    }
    return out;
}

// Leaves colours_used alone, so a caller whose palette is not the full one for its depth sets that
// itself. Fields changed after this call do not resize the pixels, which is how the huge sizes
// below stay small in memory.
bmp_builder image(std::int32_t width, std::int32_t height, std::uint16_t depth,
                  int palette_entries) {
    bmp_builder b;
    b.width = width;
    b.height = height;
    b.bit_count = depth;
    b.palette = counting(4 * static_cast<std::size_t>(palette_entries), 7);
    // The header keeps the negative width while the pixels are sized by its magnitude. Widening
    // before the negation keeps even the lowest 32-bit value from overflowing.
    const std::int64_t columns = width < 0 ? -std::int64_t{width} : width;
    // Bytes in a row, rounded up to a multiple of four as BMP requires: 13 columns at 1 bit need 2
    // bytes and take 4, 5 columns at 4 bits need 3 and take 4, 3 columns at 24 bits need 9 and
    // take 12.
    const std::int64_t row = depth == 1   ? 4 * (((columns + 7) / 8 + 3) / 4)
                             : depth == 4 ? 4 * (((columns + 1) / 2 + 3) / 4)
                             : depth == 8 ? 4 * ((columns + 3) / 4)
                                          : 4 * ((depth / 8 * columns + 3) / 4);
    b.pixels = counting(static_cast<std::size_t>(row * (height < 0 ? -height : height)), 13);
    return b;
}

}  // namespace

seed_list reader_seeds() {
    seed_list seeds;
    const auto add = [&](const std::string& name, const bmp_builder& b) {
        seeds.emplace_back(name, b.build());
    };
    add("mono", image(13, 3, 1, 2));
    add("mono-white-first", [] {
        auto b = image(9, 2, 1, 0);
        b.palette = bytes{255, 255, 255, 0, 0, 0, 0, 0};
        return b;
    }());
    add("nibbles", image(5, 3, 4, 16));
    add("nibbles-5-colours-gap", [] {
        auto b = image(7, 2, 4, 5);
        b.colours_used = 5;
        // Parentheses matter: this is six bytes of value 9, where braces would give the two bytes
        // 6 and 9.
        b.gap = bytes(6, 9);
        return b;
    }());
    add("bytes", image(6, 3, 8, 256));
    add("bytes-300-colours", [] {
        // More colours than an 8-bit index can reach: the last 44 entries can never be used by a
        // pixel.
        auto b = image(3, 2, 8, 300);
        b.colours_used = 300;
        return b;
    }());
    add("bytes-v5-header", [] {
        auto b = image(4, 2, 8, 4);
        b.colours_used = 4;
        b.header_size = 124;
        return b;
    }());
    add("bytes-offset-0", [] {
        auto b = image(4, 2, 8, 2);
        b.colours_used = 2;
        b.pixel_offset = 0;
        return b;
    }());
    add("rgb", image(3, 4, 24, 0));
    add("rgb-with-palette", [] {
        auto b = image(2, 2, 24, 3);
        b.colours_used = 3;
        return b;
    }());
    add("rgb-top-down", image(3, -2, 24, 0));
    add("rgb16", image(3, 2, 16, 0));
    add("rgb32", image(2, 2, 32, 0));
    add("rle8", [] {
        auto b = image(4, 2, 8, 2);
        // Only the compression field changes; the 8 pixel bytes stay the counting pattern, so a
        // decoder meets them as run-length codes.
        b.compression = 1;
        return b;
    }());
    add("os2-header", [] {
        auto b = image(4, 2, 24, 0);
        b.header_size = 12;
        return b;
    }());
    add("negative-width", image(-3, 2, 24, 0));
    add("huge-width", [] {
        auto b = image(1, 2, 24, 0);
        b.width = 0x7FFFFFFF;
        return b;
    }());
    add("huge-height", [] {
        auto b = image(2, 2, 1, 2);
        // Rows take 4 bytes here, so 0x40000000 of them make 2^32 bytes, which is 0 in 32-bit
        // arithmetic. The pixels remain the 8 bytes of a 2 x 2 image.
        b.height = 0x40000000;
        return b;
    }());
    add("width-0", [] {
        auto b = image(0, 9, 8, 2);
        b.colours_used = 2;
        return b;
    }());
    // With headers of 14 and 40 bytes, the cuts fall in the file header, in the info header and in
    // the palette. The last one takes off just the 3 padding bytes of the final row, as 5 columns
    // fill 8 bytes.
    const bytes whole = image(5, 4, 8, 256).build();
    for (const std::size_t cut :
         {std::size_t{10}, std::size_t{40}, std::size_t{600}, whole.size() - 3}) {
        seeds.emplace_back("cut-at-" + std::to_string(cut), test::truncated(whole, cut));
    }
    for (auto& seed : kind_seeds()) {
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

// depth choice, width low, width high and flags, height, dpi (4 bytes), then pixels.
seed_list save_seeds() {
    // Numbers are little-endian: 44, 1, 0, 0 is 300 dpi. Width takes the low two bits of its
    // second byte, so 0x84, 0x03 is 900, and height 0xDA is 0x5A = 90 steps of eight rows, 720.
    return {
        {"mono-13x5", {0, 0, 13, 0x04, 5, 44, 1, 0, 0, 0xF0, 0x0F, 0x55}},
        {"grey-7x3", {1, 0, 7, 0x08, 3, 72, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"rgb-5x4-upward", {0x82, 0, 5, 0x0C, 4, 0xF4, 1, 0, 0, 9, 8, 7}},
        {"rgb-wide", {2, 0, 0xFF, 0x03, 2, 0x58, 2, 0, 0, 200}},
        {"depth-16", {3, 16, 2, 0, 2, 72, 0, 0, 0, 1}},
        {"negative-width", {2, 0, 2, 0x80, 2, 72, 0, 0, 0, 1}},
        {"huge-dpi", {2, 0, 2, 0, 2, 0xFF, 0xFF, 0xFF, 0x7F, 1}},
        {"height-0", {1, 0, 9, 0, 0, 72, 0, 0, 0}},
        {"rgb-700x600-uncopied-rows", {2, 0, 0xBC, 0x06, 0xCB, 0x2C, 1, 0, 0, 3, 1, 4, 1, 5}},
        {"mono-900x720", {0, 0, 0x84, 0x03, 0xDA, 0x2C, 1, 0, 0, 0xAA, 0x55}},
    };
}

}  // namespace tavbmp::fuzz

namespace tavbmp::fuzz {

// layout and stride choice, raw layout, width low, width high and flags, height, dpi (4 bytes),
// then pixels.
seed_list image_save_seeds() {
    // The names fit a height byte that counts in fours once bit 7 is set: 0x8A is 10 steps, 40
    // rows, and 0xB2 is 50 steps, 200 rows. The dpi bytes 0, 0, 0, 0x80 are -2^31.
    return {
        {"gray-7x3-tight", {0x00, 0, 7, 0x00, 3, 72, 0, 0, 0, 0, 128, 255, 7}},
        {"bgr-5x4-3-bytes-between-rows", {0x11, 0, 5, 0x0C, 4, 0x2C, 1, 0, 0, 9, 8, 7, 6}},
        {"rgb-6x3-upward", {0x22, 0, 6, 0x08, 3, 96, 0, 0, 0, 1, 2, 3, 250}},
        {"bgra-4x4-overlapping-rows", {0x33, 0, 4, 0x04, 4, 72, 0, 0, 0, 0, 255, 17, 128}},
        {"rgba-3x5-overlapping-upward", {0x74, 0, 3, 0x00, 5, 72, 0, 0, 0, 4, 3, 2, 1, 0}},
        {"bgra-300x40", {0x13, 0, 0x2C, 0x01, 0x8A, 0x58, 2, 0, 0, 200, 100, 50, 25}},
        {"bgr-1000x200-past-a-batch", {0x11, 0, 0xE8, 0x03, 0xB2, 72, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"gray-1023x1", {0x05, 0, 0xFF, 0x03, 1, 0x2C, 1, 0, 0, 0x55, 0xAA}},
        {"layout-0", {0x0F, 0, 2, 0x00, 2, 72, 0, 0, 0, 1}},
        {"layout-6", {0x0F, 6, 2, 0x00, 2, 72, 0, 0, 0, 1}},
        {"negative-width", {0x01, 0, 2, 0x80, 2, 72, 0, 0, 0, 1}},
        {"negative-height", {0x02, 0, 2, 0x40, 2, 72, 0, 0, 0, 1}},
        {"huge-dpi", {0x03, 0, 2, 0x00, 2, 0xFF, 0xFF, 0xFF, 0x7F, 1}},
        {"most-negative-dpi", {0x04, 0, 2, 0x00, 2, 0, 0, 0, 0x80, 1}},
        {"width-0", {0x03, 0, 0, 0x00, 5, 72, 0, 0, 0}},
        {"height-0", {0x02, 0, 9, 0x00, 0, 72, 0, 0, 0}},
    };
}

}  // namespace tavbmp::fuzz

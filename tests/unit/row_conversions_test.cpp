/*
 * Checks the two row conversions, complementing packed 1-bit rows and expanding 4-bit or 8-bit
 * indices to three bytes a pixel. For each function a table of short rows pins exact bytes and
 * edge cases, and a second test compares longer rows with a plain byte-by-byte computation.
 * Destinations are filled with a marker and made longer than the output, so that a write past the
 * end of a row shows as well as a wrong value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/row_conversions.h"

namespace tavbmp {
namespace {

using bytes = std::vector<std::uint8_t>;
// Fill value of a destination before the call; a byte that still holds it afterwards counts as not
// written.
constexpr std::uint8_t untouched = 0xAA;

TEST(InvertMonoRow, ComplementsExactlyTheBytesTheWidthNeeds) {
    struct invert_case {
        std::int32_t bit_count;
        bytes source;
        bytes expected;  // the whole destination afterwards
    };
    // A count of 9 bits takes (9 + 7) / 8 = 2 bytes, so the third source byte, 0x12, must have no
    // effect. Zero and negative counts must write nothing.
    const invert_case cases[] = {
        {1, {0x80, 0x00}, {0x7F, untouched}},
        {9, {0xFF, 0xC0, 0x12}, {0x00, 0x3F, untouched}},  // bits past the width are complemented too
        {16, {0x0F, 0xF0, 0x00}, {0xF0, 0x0F, untouched}},
        {0, {0x12}, {untouched}},
        {-5, {0x12}, {untouched}},
    };
    for (const auto& c : cases) {
        bytes destination(c.expected.size(), untouched);
        invert_mono_row(c.source.data(), c.bit_count, destination.data());
        EXPECT_EQ(destination, c.expected) << "bit count " << c.bit_count;
    }
}

TEST(InvertMonoRow, LongRowsMatchByteByByteComplement) {
    // Long enough for any word-at-a-time path, with an odd tail.
    for (std::int32_t bits : {1, 63, 64, 65, 127, 129, 1000, 8191}) {
        // One source byte more than the bits need, so that a conversion running one byte too far
        // has something to copy and fails on the marker.
        bytes source(static_cast<std::size_t>((bits + 7) / 8) + 1);
        for (std::size_t k = 0; k < source.size(); ++k) {
            source[k] = static_cast<std::uint8_t>(k * 37 + 11);
        }
        bytes destination(source.size() + 8, untouched);
        invert_mono_row(source.data(), bits, destination.data());
        const auto used = static_cast<std::size_t>((bits + 7) / 8);
        for (std::size_t k = 0; k < destination.size(); ++k) {
            const std::uint8_t want = k < used ? static_cast<std::uint8_t>(~source[k]) : untouched;
            ASSERT_EQ(destination[k], want) << "bits " << bits << " byte " << k;
        }
    }
}

// Entry i holds i, i + 1 and i + 2, wrapping at 256, so the bytes of an expanded pixel tell which
// entry it came from. The fourth byte, 0x55, must not reach the output.
palette_table numbered_palette() {
    palette_table palette{};
    for (int i = 0; i < palette_capacity; ++i) {
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1),
                                                static_cast<std::uint8_t>(i + 2), 0x55};
    }
    return palette;
}

TEST(ExpandIndexRow, WritesThreeBytesPerPixelAndNothingMore) {
    palette_table palette{};
    palette[1] = {10, 20, 30, 99};
    palette[2] = {40, 50, 60, 99};
    palette[255] = {7, 8, 9, 99};
    struct expand_case {
        const char* name;
        int bits;
        bytes source;
        std::int32_t pixels;
        bytes expected;  // destination afterwards, one byte beyond the pixels
    };
    const expand_case cases[] = {
        {"4-bit high nibble first", 4, {0x12}, 2, {10, 20, 30, 40, 50, 60, untouched}},
        {"4-bit odd count ignores the last low nibble", 4, {0x21, 0x1F}, 3,
         {40, 50, 60, 10, 20, 30, 10, 20, 30, untouched}},
        {"8-bit index 255 is entry 255", 8, {0xFF, 0x01}, 2, {7, 8, 9, 10, 20, 30, untouched}},
        {"no pixels", 8, {0x01}, 0, {untouched}},
        {"negative count", 8, {0x01}, -1, {untouched}},
    };
    for (const auto& c : cases) {
        bytes destination(c.expected.size(), untouched);
        expand_index_row(palette, c.bits, c.source.data(), c.pixels, destination.data());
        EXPECT_EQ(destination, c.expected) << c.name;
    }
}

TEST(ExpandIndexRow, LongRowsMatchThePaletteAtEveryWidth) {
    const palette_table palette = numbered_palette();
    for (int bits : {4, 8}) {
        for (std::int32_t width : {1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 100, 1001}) {
            bytes source(static_cast<std::size_t>(width));
            for (std::size_t k = 0; k < source.size(); ++k) {
                source[k] = static_cast<std::uint8_t>(k * 53 + 7);
            }
            // Four marker bytes follow the pixels, room enough to notice a fourth byte stored with
            // the last pixel.
            bytes destination(3 * static_cast<std::size_t>(width) + 4, untouched);
            expand_index_row(palette, bits, source.data(), width, destination.data());
            for (std::int32_t i = 0; i < width; ++i) {
                const std::uint8_t byte = source[static_cast<std::size_t>(bits == 4 ? i / 2 : i)];
                // At 4 bits the even pixel is the high nibble: byte 0x3C gives index 3 and then
                // index 12.
                const int index = bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F);
                const auto at = 3 * static_cast<std::size_t>(i);
                ASSERT_EQ(destination[at], index) << bits << "-bit width " << width << " pixel " << i;
                ASSERT_EQ(destination[at + 1], static_cast<std::uint8_t>(index + 1));
                ASSERT_EQ(destination[at + 2], static_cast<std::uint8_t>(index + 2));
            }
            for (std::size_t k = 3 * static_cast<std::size_t>(width); k < destination.size(); ++k) {
                ASSERT_EQ(destination[k], untouched) << "padding written at width " << width;
            }
        }
    }
}

}  // namespace
}  // namespace tavbmp

/*
 * Checks where locate_data puts the palette and the pixel rows of a bitmap, given the depth,
 * header size, colours used and pixel offset of its headers. One table drives the test: the loop
 * copies a case into zeroed headers, calls the function and compares three numbers, naming the
 * case on a mismatch.
 */
#include <gtest/gtest.h>

#include "read/data_layout.h"

namespace tavbmp {
namespace {

TEST(DataLayout, PaletteAndRowsFollowThePixelOffsetWhenItIsPastTheHeaders) {
    struct layout_case {
        const char* name;
        std::uint16_t depth;
        std::uint32_t header_size;
        std::uint32_t colours_used;
        std::uint32_t pixel_offset;
        data_layout expected;
    };
    // The palette starts at 14 + header size and an entry takes 4 bytes. In "short palette" the
    // offset 94 leaves 40 bytes after 54, so 10 of the 256 entries. Offset 100 lies before the
    // palette start of 138, so the rows come at 138 + 2 * 4 = 146.
    const layout_case cases[] = {
        {"written by this library, 8-bit", 8, 40, 256, 1078, {54, 256, 1078}},
        {"written by this library, 24-bit", 24, 40, 0, 54, {54, 0, 54}},
        {"1-bit always two entries", 1, 40, 0, 62, {54, 2, 62}},
        {"1-bit with room for one entry", 1, 40, 2, 58, {54, 1, 58}},
        {"4-bit full table by default", 4, 40, 0, 118, {54, 16, 118}},
        {"4-bit five entries", 4, 40, 5, 74, {54, 5, 74}},
        {"124-byte header", 8, 124, 0, 1162, {138, 256, 1162}},
        {"gap after the palette", 8, 40, 2, 200, {54, 2, 200}},
        {"short palette", 8, 40, 256, 54 + 40, {54, 10, 94}},
        {"more than 256 entries", 8, 40, 300, 54 + 1200, {54, 300, 1254}},
        {"24-bit carrying a palette", 24, 40, 2, 62, {54, 0, 62}},
        {"offset 0: rows follow the palette", 4, 40, 5, 0, {54, 5, 74}},
        {"offset inside a large header", 8, 124, 2, 100, {138, 2, 146}},
        {"huge colour count, offset 0", 8, 40, 0x12341234, 0, {54, 0x12341234, 54 + 4ull * 0x12341234}},
    };
    for (const auto& c : cases) {
        bmp_headers headers{};
        headers.bit_count = c.depth;
        headers.header_size = c.header_size;
        headers.colours_used = c.colours_used;
        headers.pixel_offset = c.pixel_offset;
        const data_layout got = locate_data(headers);
        EXPECT_EQ(got.palette_start, c.expected.palette_start) << c.name;
        EXPECT_EQ(got.palette_entries, c.expected.palette_entries) << c.name;
        EXPECT_EQ(got.rows_start, c.expected.rows_start) << c.name;
    }
}

}  // namespace
}  // namespace tavbmp

/*
 * Checks locate_declared_data, which places the palette and the rows for a wider range of headers
 * and also reports how many bytes a palette entry takes. Each table row is copied into zeroed
 * headers, and four results are compared with the expected ones, the case's name being printed on
 * a mismatch.
 */
#include <gtest/gtest.h>

#include "read/data_layout.h"

namespace tavbmp {
namespace {

// The converting reader's headers: OS/2 1.x's 3-byte entries and full
// tables, masks after a 40-byte header, any depth up to 8.
TEST(DeclaredDataLayout, PaletteAndRowsForEveryHeader) {
    struct layout_case {
        const char* name;
        std::uint16_t depth;
        std::uint32_t header_size;
        std::uint32_t mask_bytes;
        std::uint32_t colours_used;
        std::uint32_t pixel_offset;
        data_layout expected;
    };
    // A 12-byte header puts the palette at 14 + 12 = 26 with 3-byte entries: 9 bytes of room hold
    // 3 entries, and with offset 0 the two 1-bit entries end at 26 + 6 = 32. Mask bytes count as
    // header, so 14 + 40 + 12 = 66. At 16, 24 and 32 bits no entries are reported, even with 4
    // colours declared.
    const layout_case cases[] = {
        {"OS/2 1.x 8-bit: 256 entries of 3 bytes", 8, 12, 0, 0, 26 + 768, {26, 256, 794, 3}},
        {"OS/2 1.x 4-bit, room for 3 entries", 4, 12, 0, 0, 26 + 9, {26, 3, 35, 3}},
        {"OS/2 1.x 1-bit, offset 0", 1, 12, 0, 0, 0, {26, 2, 32, 3}},
        {"OS/2 1.x 24-bit", 24, 12, 0, 0, 26, {26, 0, 26, 3}},
        {"OS/2 2.x 16-byte header", 8, 16, 0, 0, 30 + 1024, {30, 256, 1054, 4}},
        {"2-bit full table", 2, 40, 0, 0, 70, {54, 4, 70, 4}},
        {"2-bit, one colour used", 2, 40, 0, 1, 58, {54, 1, 58, 4}},
        {"masks after a 40-byte header", 16, 40, 12, 0, 66, {66, 0, 66, 4}},
        {"alpha masks after a 40-byte header, rows further on",
         32,
         40,
         16,
         0,
         100,
         {70, 0, 100, 4}},
        {"16-bit with a palette it does not use", 16, 40, 0, 4, 70, {54, 0, 70, 4}},
        {"124-byte header, offset at the palette's start", 8, 124, 0, 2, 138, {138, 2, 146, 4}},
    };
    for (const auto& c : cases) {
        bmp_headers headers{};
        headers.bit_count = c.depth;
        headers.header_size = c.header_size;
        headers.mask_bytes = c.mask_bytes;
        headers.colours_used = c.colours_used;
        headers.pixel_offset = c.pixel_offset;
        const data_layout got = locate_declared_data(headers);
        EXPECT_EQ(got.palette_start, c.expected.palette_start) << c.name;
        EXPECT_EQ(got.palette_entries, c.expected.palette_entries) << c.name;
        EXPECT_EQ(got.rows_start, c.expected.rows_start) << c.name;
        EXPECT_EQ(got.entry_bytes, c.expected.entry_bytes) << c.name;
    }
}

}  // namespace
}  // namespace tavbmp

/*
 * Checks the arithmetic that sizes rows and converts resolutions between dots per inch and pixels
 * per metre. The size tests cover rows as stored in a file and rows as handed to a caller; the
 * resolution tests convert both ways and then try the ends of the 32-bit range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "image/resolution.h"
#include "image/row_sizes.h"

namespace tavbmp {
namespace {

TEST(RowSizes, FileRowsArePaddedToFourBytes) {
    struct row_case {
        int depth;
        std::int64_t width;
        std::int64_t file_row;
    };
    // The last case needs 3 * 2147483647 = 6442450941 bytes, padded to 6442450944, which takes
    // 64-bit arithmetic.
    const row_case cases[] = {
        {1, 0, 0}, {4, 0, 0}, {8, 0, 0}, {24, 0, 0},   // width 0 has empty rows
        {1, 1, 4}, {1, 32, 4}, {1, 33, 8},             // 33 bits need 5 bytes, padded to 8
        {4, 1, 4}, {4, 8, 4}, {4, 9, 8},
        {8, 5, 8}, {8, 4, 4},
        {24, 1, 4}, {24, 3, 12}, {24, 4, 12},
        {24, std::numeric_limits<std::int32_t>::max(), 6442450944},  // no overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_row_bytes(c.depth, c.width), c.file_row) << "depth " << c.depth << " width " << c.width;
    }
}

TEST(RowSizes, CallerRowsAreMonoPackedOrBgrPadded) {
    EXPECT_EQ(loaded_row_bytes(1, 10), 2);
    EXPECT_EQ(loaded_row_bytes(24, 10), 32);  // 30 bytes of pixels, 2 of padding
    EXPECT_EQ(loaded_row_bytes(8, 10), 32);   // palette images arrive as BGR
    EXPECT_EQ(loaded_row_bytes(4, 1), 4);
    EXPECT_EQ(pixel_bytes(1, 10), 2);
    EXPECT_EQ(pixel_bytes(8, 10), 10);
    EXPECT_EQ(pixel_bytes(24, 10), 30);
}

TEST(Resolution, ConversionsTruncateBothWays) {
    struct resolution_case {
        std::int32_t dpi;
        std::int64_t ppm;
        std::int32_t dpi_back;
    };
    // 300 * 10000 / 254 is 11811.02, cut to 11811; back, 11811 * 254 / 10000 is 299.99, cut to
    // 299. Negative values are cut towards zero too.
    const resolution_case cases[] = {
        {300, 11811, 299}, {72, 2834, 71}, {200, 7874, 199}, {600, 23622, 599},
        {254, 10000, 254},  // multiples of 127 survive the round trip
        {0, 0, 0},        {-300, -11811, -299},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dpi_to_ppm(c.dpi), c.ppm) << c.dpi;
        EXPECT_EQ(ppm_to_dpi(static_cast<std::int32_t>(c.ppm)), c.dpi_back) << c.dpi;
    }
}

TEST(Resolution, ExtremeValuesDoNotOverflow) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    // 2147483647 * 254 is far beyond 32 bits, so the product has to be formed in 64 bits before
    // dividing by 10000.
    EXPECT_EQ(ppm_to_dpi(max), 54546084);
    EXPECT_EQ(ppm_to_dpi(min), -54546084);
    EXPECT_EQ(dpi_to_ppm(max), std::int64_t{max} * 10000 / 254);
    // The conversion itself returns a 64-bit value; whether that fits a 32-bit field is a separate
    // question, which fits_int32 answers.
    EXPECT_FALSE(fits_int32(dpi_to_ppm(max)));
    EXPECT_TRUE(fits_int32(dpi_to_ppm(214748)));
}

}  // namespace
}  // namespace tavbmp

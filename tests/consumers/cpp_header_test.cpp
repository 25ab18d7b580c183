// tavbmp.hpp: the buffers it sizes, the sizes it refuses before any
// allocation, and the cases it passes through as the C entry points give them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.hpp"

namespace tavbmp::test {
namespace {

using tavbmp::pixel_layout;

struct layout_case {
    pixel_layout layout;
    std::int32_t width;
    std::int32_t depth_saved;
    std::int32_t stride_loaded;
};

// A byte per pixel byte that differs across rows and columns.
std::uint8_t pattern(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint8_t>(x * 29 + y * 71 + 5);
}

// Saves from a caller's span whose stride is wider than the row, loads into an
// owned image, and checks the image's shape and every pixel.
TEST(CppHeader, SavesFromASpanAndLoadsIntoASizedImage) {
    const layout_case cases[] = {
        {pixel_layout::mono, 1, 1, 1},   {pixel_layout::mono, 13, 1, 2},
        {pixel_layout::mono, 33, 1, 5},  {pixel_layout::gray, 1, 8, 4},
        {pixel_layout::gray, 7, 8, 24},  {pixel_layout::bgr, 1, 24, 4},
        {pixel_layout::bgr, 13, 24, 40}, {pixel_layout::bgr, 33, 24, 100},
    };
    scratch_dir dir;
    const std::int32_t height = 3;
    for (const layout_case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth_saved) + ", width " +
                     std::to_string(c.width));
        const std::int32_t row_bytes =
            c.depth_saved == 1 ? (c.width + 7) / 8 : c.width * (c.depth_saved / 8);
        const std::int32_t stride = row_bytes + 3;
        // Exactly what save needs: no padding after the last row.
        std::vector<std::uint8_t> source(
            static_cast<std::size_t>(stride * (height - 1) + row_bytes));
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t k = 0; k < row_bytes; ++k) {
                source[static_cast<std::size_t>(y * stride + k)] = pattern(k, y);
            }
        }
        const std::string file = dir.path("image.bmp");
        ASSERT_EQ(tavbmp::save(file.c_str(), source, c.width, height, stride, c.layout, 254),
                  BMP_OK);

        tavbmp::header_fields fields;
        ASSERT_EQ(tavbmp::query(file.c_str(), fields), BMP_OK);
        EXPECT_EQ(fields.width, c.width);
        EXPECT_EQ(fields.height, height);
        EXPECT_EQ(fields.depth, c.depth_saved);
        EXPECT_EQ(fields.resolution, 254);

        tavbmp::image picture;
        ASSERT_EQ(tavbmp::load(file.c_str(), picture), BMP_OK);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, height);
        EXPECT_EQ(picture.depth, c.depth_saved);
        EXPECT_EQ(picture.resolution, 254);
        EXPECT_EQ(picture.stride, c.stride_loaded);
        EXPECT_EQ(picture.layout,
                  c.layout == pixel_layout::mono ? pixel_layout::mono : pixel_layout::bgr);
        ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(c.stride_loaded * height));
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = picture.pixels.data() + y * picture.stride;
            for (std::int32_t x = 0; x < c.width; ++x) {
                if (c.layout == pixel_layout::mono) {
                    const int mask = 0x80 >> (x % 8);
                    ASSERT_EQ(row[x / 8] & mask, pattern(x / 8, y) & mask) << "x " << x;
                } else if (c.layout == pixel_layout::gray) {
                    for (int channel = 0; channel < 3; ++channel) {
                        ASSERT_EQ(row[3 * x + channel], pattern(x, y)) << "x " << x;
                    }
                } else {
                    for (int channel = 0; channel < 3; ++channel) {
                        ASSERT_EQ(row[3 * x + channel], pattern(3 * x + channel, y)) << "x " << x;
                    }
                }
            }
        }
    }
}

struct refused_save {
    const char* name;
    std::size_t span_bytes;
    std::int32_t width, height, stride;
    pixel_layout layout;
};

// Each of these would make save_bmp read outside the caller's bytes (or is
// refused by save_bmp itself); none may create the file.
TEST(CppHeader, RefusesASpanTooShortForTheRowsWithoutTouchingTheFile) {
    const refused_save cases[] = {
        {"24-bit: one byte short of the last row", 3 * 4 + 3 * 3 - 1, 3, 2, 12, pixel_layout::bgr},
        {"8-bit: stride counts between rows", 2 * 10 + 5 - 1, 5, 3, 10, pixel_layout::gray},
        {"1-bit: width 9 needs two bytes a row", 3, 9, 2, 2, pixel_layout::mono},
        {"negative stride would read before the span", 64, 3, 2, -9, pixel_layout::bgr},
        {"no layout to save", 64, 3, 2, 9, pixel_layout::none},
        {"negative width, refused by save_bmp", 64, -3, 2, 9, pixel_layout::bgr},
    };
    scratch_dir dir;
    for (const refused_save& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> pixels(c.span_bytes, 0x5A);
        const std::string file = dir.path("refused.bmp");
        EXPECT_EQ(tavbmp::save(file.c_str(), pixels, c.width, c.height, c.stride, c.layout, 72),
                  BMP_ERR_FILE);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // The smallest span that holds the rows is enough, and a lone row may
    // have any stride.
    const std::vector<std::uint8_t> exact(3 * 4 + 3 * 3, 0x5A);
    EXPECT_EQ(tavbmp::save(dir.path("exact.bmp").c_str(), exact, 3, 2, 12, pixel_layout::bgr, 72),
              BMP_OK);
    EXPECT_EQ(
        tavbmp::save(dir.path("one_row.bmp").c_str(), exact, 3, 1, -100, pixel_layout::bgr, 72),
        BMP_OK);
}

struct load_case {
    const char* name;
    std::int32_t width, height;
    std::uint16_t depth;
    bmp_status status;
    pixel_layout layout;  // on success
    std::int32_t stride;  // on success
};

// Headers that leave nothing to load, or a buffer that must not be allocated.
// Refused files leave the caller's image as it was; the others succeed with no
// pixels, as read_BMP_file does.
TEST(CppHeader, SizesFromTheHeaderAndRefusesWhatDoesNotFit) {
    const load_case cases[] = {
        {"negative width", -1, 2, 24, BMP_ERR_FORMAT, pixel_layout::none, 0},
        {"24-bit rows past 2^31 - 1 bytes in all", 1 << 28, 4, 24, BMP_ERR_FORMAT,
         pixel_layout::none, 0},
        {"1-bit buffer of exactly 2^31 bytes", 8 * 65536, 32768, 1, BMP_ERR_FORMAT,
         pixel_layout::none, 0},
        {"widest row whose product wraps 32 bits", 0x7FFFFFFF, 3, 24, BMP_ERR_FORMAT,
         pixel_layout::none, 0},
        {"height 0", 5, 0, 24, BMP_OK, pixel_layout::bgr, 16},
        {"height 0 under a row too wide for any buffer", 0x7FFFFFFF, 0, 24, BMP_OK,
         pixel_layout::bgr, 0},
        {"top-down file", 5, -3, 8, BMP_OK, pixel_layout::bgr, 16},
        {"top-down file with a negative width", -5, -3, 1, BMP_OK, pixel_layout::mono, 0},
        {"16-bit: a depth that is not loaded", 5, 3, 16, BMP_OK, pixel_layout::none, 0},
        {"2-bit: a depth that is not loaded", 5, 3, 2, BMP_OK, pixel_layout::none, 0},
    };
    scratch_dir dir;
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        bmp_builder file;
        file.width = c.width;
        file.height = c.height;
        file.bit_count = c.depth;
        // The palette the depth asks for, so that only the sizes matter.
        const std::size_t entries = c.depth == 1 ? 2 : c.depth == 8 ? 256 : 0;
        file.palette = bytes(entries * 4, 0);
        const std::string path = dir.write("crafted.bmp", file.build());

        tavbmp::image picture;
        picture.width = 77;
        picture.pixels = {1, 2, 3};
        ASSERT_EQ(tavbmp::load(path.c_str(), picture), c.status);
        if (c.status != BMP_OK) {
            EXPECT_EQ(picture.width, 77);
            EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{1, 2, 3}));
            continue;
        }
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.depth, c.depth);
        EXPECT_EQ(picture.layout, c.layout);
        EXPECT_EQ(picture.stride, c.stride);
        EXPECT_TRUE(picture.pixels.empty());
    }
}

// Failures of the C calls come back unchanged, with the image untouched.
TEST(CppHeader, PassesTheEntryPointsCodesThrough) {
    scratch_dir dir;
    tavbmp::image picture;
    picture.width = 77;
    tavbmp::header_fields fields;
    fields.width = 77;
    const std::string missing = dir.path("missing.bmp");
    EXPECT_EQ(tavbmp::query(missing.c_str(), fields), BMP_ERR_FILE);
    EXPECT_EQ(tavbmp::load(missing.c_str(), picture), BMP_ERR_FILE);

    bmp_builder not_bmp;
    not_bmp.signature[0] = 'M';
    not_bmp.signature[1] = 'B';
    const std::string wrong = dir.write("wrong.bmp", not_bmp.build());
    EXPECT_EQ(tavbmp::query(wrong.c_str(), fields), BMP_ERR_FORMAT);
    EXPECT_EQ(tavbmp::load(wrong.c_str(), picture), BMP_ERR_FORMAT);

    // The header is fine but a pixel row is missing: read_BMP_file's -2.
    bmp_builder short_rows;
    short_rows.width = 2;
    short_rows.height = 2;
    short_rows.pixels = bytes(8, 0);
    const std::string truncated = dir.write("short.bmp", short_rows.build());
    EXPECT_EQ(tavbmp::load(truncated.c_str(), picture), BMP_ERR_READ);

    EXPECT_EQ(picture.width, 77);
    EXPECT_TRUE(picture.pixels.empty());
    EXPECT_EQ(fields.width, 77);
}

}  // namespace
}  // namespace tavbmp::test

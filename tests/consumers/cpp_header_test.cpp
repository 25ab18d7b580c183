// tavbmp.hpp: the buffers it sizes, the sizes it refuses before any
// allocation, and the cases it passes through as the C entry points give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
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

const layout_case layout_cases[] = {
    {pixel_layout::mono, 1, 1, 1},   {pixel_layout::mono, 13, 1, 2},
    {pixel_layout::mono, 33, 1, 5},  {pixel_layout::gray, 1, 8, 4},
    {pixel_layout::gray, 7, 8, 24},  {pixel_layout::bgr, 1, 24, 4},
    {pixel_layout::bgr, 13, 24, 40}, {pixel_layout::bgr, 33, 24, 100},
};

std::string trace_of(const layout_case& c) {
    return "depth " + std::to_string(c.depth_saved) + ", width " + std::to_string(c.width);
}

// `height` rows of `row_bytes` pattern bytes, `stride` apart (0: tight), in
// exactly the bytes a saver reads: no padding after the last row.
std::vector<std::uint8_t> patterned(std::int32_t row_bytes, std::int32_t height,
                                    std::int32_t stride) {
    const std::int32_t step = stride == 0 ? row_bytes : stride;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(step * (height - 1) + row_bytes));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t k = 0; k < row_bytes; ++k) {
            rows[static_cast<std::size_t>(y * step + k)] = pattern(k, y);
        }
    }
    return rows;
}

// `height` rows of `pattern` pixels, `stride` = the row's pixel bytes + 3
// apart.
std::vector<std::uint8_t> patterned_rows(const layout_case& c, std::int32_t height,
                                         std::int32_t& stride) {
    const std::int32_t row_bytes =
        c.depth_saved == 1 ? (c.width + 7) / 8 : c.width * (c.depth_saved / 8);
    stride = row_bytes + 3;
    return patterned(row_bytes, height, stride);
}

// Every pixel of a loaded image against the rows patterned_rows saved: gray
// comes back as three equal BGR bytes.
void expect_pattern(const tavbmp::image& picture, const layout_case& c, std::int32_t height) {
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

// Saves from a caller's span whose stride is wider than the row, loads into an
// owned image, and checks the image's shape and every pixel.
TEST(CppHeader, SavesFromASpanAndLoadsIntoASizedImage) {
    scratch_dir dir;
    const std::int32_t height = 3;
    for (const layout_case& c : layout_cases) {
        SCOPED_TRACE(trace_of(c));
        std::int32_t stride = 0;
        const std::vector<std::uint8_t> source = patterned_rows(c, height, stride);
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
        expect_pattern(picture, c, height);
    }
}

struct refused_save {
    const char* name;
    std::size_t span_bytes;
    std::int32_t width, height, stride;
    pixel_layout layout;
};

// Each of these would make save_bmp read outside the caller's bytes (or is
// refused by save_bmp itself); none may create the file, and encode refuses
// them alike, leaving the caller's bytes as they were.
TEST(CppHeader, RefusesASpanTooShortForTheRowsWithoutTouchingTheFile) {
    const refused_save cases[] = {
        {"24-bit: one byte short of the last row", 3 * 4 + 3 * 3 - 1, 3, 2, 12, pixel_layout::bgr},
        {"8-bit: stride counts between rows", 2 * 10 + 5 - 1, 5, 3, 10, pixel_layout::gray},
        {"1-bit: width 9 needs two bytes a row", 3, 9, 2, 2, pixel_layout::mono},
        {"negative stride would read before the span", 64, 3, 2, -9, pixel_layout::bgr},
        {"no layout to save", 64, 3, 2, 9, pixel_layout::none},
        {"negative width, refused by save_bmp", 64, -3, 2, 9, pixel_layout::bgr},
        {"rgb: one byte short of the last row", 3 * 4 + 3 * 3 - 1, 3, 2, 12, pixel_layout::rgb},
        {"bgra: stride 0 is tight rows, one byte short", 3 * 4 * 2 - 1, 3, 2, 0,
         pixel_layout::bgra},
        {"rgba: negative stride would read before the span", 64, 3, 2, -12, pixel_layout::rgba},
        {"rgba: a lone row of 2^32 bytes, 0 in 32 bits", 64, 1 << 30, 1, 0, pixel_layout::rgba},
        {"bgra: three rows of almost 2^33 bytes", 64, 0x7FFFFFFF, 3, 0, pixel_layout::bgra},
        {"negative width, refused by save_BMP_image", 64, -3, 2, 12, pixel_layout::rgb},
    };
    scratch_dir dir;
    for (const refused_save& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> pixels(c.span_bytes, 0x5A);
        const std::string file = dir.path("refused.bmp");
        EXPECT_EQ(tavbmp::save(file.c_str(), pixels, c.width, c.height, c.stride, c.layout, 72),
                  BMP_ERR_FILE);
        EXPECT_FALSE(std::filesystem::exists(file));
        std::vector<std::uint8_t> encoded{1, 2, 3};
        EXPECT_EQ(tavbmp::encode(pixels, c.width, c.height, c.stride, c.layout, 72, encoded),
                  BMP_ERR_FILE);
        EXPECT_EQ(encoded, (std::vector<std::uint8_t>{1, 2, 3}));
    }
    // The smallest span that holds the rows is enough, and a lone row may
    // have any stride.
    const std::vector<std::uint8_t> exact(3 * 4 + 3 * 3, 0x5A);
    EXPECT_EQ(tavbmp::save(dir.path("exact.bmp").c_str(), exact, 3, 2, 12, pixel_layout::bgr, 72),
              BMP_OK);
    EXPECT_EQ(
        tavbmp::save(dir.path("one_row.bmp").c_str(), exact, 3, 1, -100, pixel_layout::bgr, 72),
        BMP_OK);
    EXPECT_EQ(
        tavbmp::save(dir.path("one_rgba.bmp").c_str(), exact, 5, 1, -100, pixel_layout::rgba, 72),
        BMP_OK);
    // A stride of 0: tight rows for the converting saver's layouts, the first
    // row for every row with save_bmp's.
    const std::vector<std::uint8_t> tight(3 * 4 * 2, 0x5A);
    EXPECT_EQ(tavbmp::save(dir.path("tight.bmp").c_str(), tight, 3, 2, 0, pixel_layout::bgra, 72),
              BMP_OK);
    EXPECT_EQ(tavbmp::save(dir.path("same_row.bmp").c_str(), std::span(exact).first(3), 1, 5, 0,
                           pixel_layout::bgr, 72),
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

    // The converting reader's codes; the layouts it has not are refused
    // before the file is opened.
    EXPECT_EQ(tavbmp::load(missing.c_str(), picture, pixel_layout::rgb), BMP_ERR_FILE);
    EXPECT_EQ(tavbmp::load(missing.c_str(), picture, pixel_layout::mono), BMP_ERR_FORMAT);
    EXPECT_EQ(tavbmp::load(missing.c_str(), picture, pixel_layout::none), BMP_ERR_FORMAT);
    EXPECT_EQ(tavbmp::load(wrong.c_str(), picture, pixel_layout::gray), BMP_ERR_FORMAT);
    EXPECT_EQ(tavbmp::load(truncated.c_str(), picture, pixel_layout::bgra), BMP_ERR_READ);
    EXPECT_EQ(tavbmp::decode(read_whole_file(truncated), picture, pixel_layout::bgra),
              BMP_ERR_READ);
    // Indices: a file without a palette has none (read_BMP_image's -3).
    EXPECT_EQ(tavbmp::load(missing.c_str(), picture, pixel_layout::index), BMP_ERR_FILE);
    EXPECT_EQ(tavbmp::load(truncated.c_str(), picture, pixel_layout::index), BMP_ERR_FORMAT);

    EXPECT_EQ(picture.width, 77);
    EXPECT_TRUE(picture.pixels.empty());
    EXPECT_EQ(fields.width, 77);
}

void expect_same_image(const tavbmp::image& got, const tavbmp::image& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.depth, want.depth);
    EXPECT_EQ(got.resolution, want.resolution);
    EXPECT_EQ(got.stride, want.stride);
    EXPECT_EQ(got.layout, want.layout);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.palette, want.palette);
}

// encode gives the bytes save writes, from a span and from an image; decode
// of those bytes gives every pixel back, and the image load gives.
TEST(CppHeader, EncodesTheBytesSaveWritesAndDecodesThemAsLoadDoes) {
    scratch_dir dir;
    const std::int32_t height = 3;
    for (const layout_case& c : layout_cases) {
        SCOPED_TRACE(trace_of(c));
        std::int32_t stride = 0;
        const std::vector<std::uint8_t> source = patterned_rows(c, height, stride);
        std::vector<std::uint8_t> encoded;
        ASSERT_EQ(tavbmp::encode(source, c.width, height, stride, c.layout, 254, encoded), BMP_OK);
        const std::string file = dir.path("saved.bmp");
        ASSERT_EQ(tavbmp::save(file.c_str(), source, c.width, height, stride, c.layout, 254),
                  BMP_OK);
        EXPECT_EQ(encoded, read_whole_file(file));

        tavbmp::image decoded;
        ASSERT_EQ(tavbmp::decode(encoded, decoded), BMP_OK);
        expect_pattern(decoded, c, height);
        tavbmp::image loaded;
        ASSERT_EQ(tavbmp::load(file.c_str(), loaded), BMP_OK);
        expect_same_image(decoded, loaded);

        // The image form, at the image's own stride and resolution.
        std::vector<std::uint8_t> encoded_again;
        ASSERT_EQ(tavbmp::encode(decoded, encoded_again), BMP_OK);
        ASSERT_EQ(tavbmp::save(file.c_str(), decoded), BMP_OK);
        EXPECT_EQ(encoded_again, read_whole_file(file));
    }
}

bytes colour_file(std::int32_t width, std::int32_t height) {
    bmp_builder file;
    file.width = width;
    file.height = height;
    const std::size_t row_bytes = 4 * ((3 * static_cast<std::size_t>(width) + 3) / 4);
    file.pixels.resize(row_bytes * static_cast<std::size_t>(height));
    for (std::size_t k = 0; k < file.pixels.size(); ++k) {
        file.pixels[k] = pattern(static_cast<std::int32_t>(k % row_bytes),
                                 static_cast<std::int32_t>(k / row_bytes));
    }
    return file.build();
}

// decode answers for bytes as load does for a file holding them: the same
// code and image, and the caller's image left alone on failure.
TEST(CppHeader, DecodesBytesAsLoadLoadsTheSameFile) {
    const bytes colour = colour_file(2, 2);
    bmp_builder mono;
    mono.width = 9;
    mono.height = 2;
    mono.bit_count = 1;
    mono.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    mono.pixels = padded_rows({{0xFF, 0x80}, {0x00, 0x00}}, 4);
    bmp_builder not_bmp;
    not_bmp.signature[0] = 'M';
    bmp_builder rows_cut;
    rows_cut.width = 2;
    rows_cut.height = 3;
    rows_cut.pixels = bytes(8, 0x5A);
    bmp_builder negative_width;
    negative_width.width = -2;
    bmp_builder depth_16;
    depth_16.bit_count = 16;
    bmp_builder top_down;
    top_down.height = -2;
    const struct {
        const char* name;
        bytes content;
        bmp_status status;
    } cases[] = {
        {"no bytes at all", {}, BMP_ERR_FORMAT},
        {"ends inside the file header", truncated(colour, 10), BMP_ERR_FORMAT},
        // read_BMP_header's code: it is asked first.
        {"ends inside the information header", truncated(colour, 30), BMP_ERR_READ},
        {"not a BMP", not_bmp.build(), BMP_ERR_FORMAT},
        {"ends inside the rows", rows_cut.build(), BMP_ERR_READ},
        {"negative width", negative_width.build(), BMP_ERR_FORMAT},
        {"16-bit: no pixels", depth_16.build(), BMP_OK},
        {"top-down: no pixels", top_down.build(), BMP_OK},
        {"1-bit", mono.build(), BMP_OK},
        {"24-bit", colour, BMP_OK},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write("same.bmp", c.content);
        tavbmp::image decoded;
        decoded.width = 77;
        tavbmp::image loaded = decoded;
        EXPECT_EQ(tavbmp::decode(c.content, decoded), c.status);
        testing::internal::CaptureStdout();  // the lines load prints for broken files
        EXPECT_EQ(tavbmp::load(file.c_str(), loaded), c.status);
        testing::internal::GetCapturedStdout();
        expect_same_image(decoded, loaded);
        if (c.status != BMP_OK) {
            EXPECT_EQ(decoded.width, 77);
        }
    }
}

// The layouts of the converting reader and saver, with their bytes a pixel.
struct layout_with_bytes {
    pixel_layout layout;
    std::int32_t pixel_bytes;
    const char* name;
};
const layout_with_bytes converted_layouts[] = {
    {pixel_layout::gray, 1, "gray"}, {pixel_layout::bgr, 3, "bgr"},   {pixel_layout::rgb, 3, "rgb"},
    {pixel_layout::bgra, 4, "bgra"}, {pixel_layout::rgba, 4, "rgba"},
};

struct bgra_pixel {
    std::uint8_t blue, green, red, alpha;
};

// Pixels, top row first, as the converting reader places them in `layout`:
// gray is the luma of the colour, and alpha is kept where the layout has it.
bytes in_layout(const std::vector<bgra_pixel>& pixels, pixel_layout layout) {
    bytes out;
    for (const bgra_pixel& p : pixels) {
        switch (layout) {
            case pixel_layout::gray:
                out.push_back(static_cast<std::uint8_t>(
                    (19595 * p.red + 38470 * p.green + 7471 * p.blue + 32768) >> 16));
                break;
            case pixel_layout::bgr: out.insert(out.end(), {p.blue, p.green, p.red}); break;
            case pixel_layout::rgb: out.insert(out.end(), {p.red, p.green, p.blue}); break;
            case pixel_layout::bgra:
                out.insert(out.end(), {p.blue, p.green, p.red, p.alpha});
                break;
            default: out.insert(out.end(), {p.red, p.green, p.blue, p.alpha}); break;
        }
    }
    return out;
}

// 3 x 2, RLE8: the bottom row a run of two and an end of line that leaves its
// last pixel undefined, the top row an absolute run of three indices.
bytes rle8_file() {
    bmp_builder file = image(3, 2, 8);
    file.compression = 1;
    file.palette = palette_of({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
    file.colours_used = 3;
    file.pixels = {2, 1, 0, 0, /* top row */ 0, 3, 0, 1, 2, 0, /* end */ 0, 1};
    return file.build();
}

// 2 x 2, 32 bits in a 56-byte header whose masks put alpha in the low byte,
// red in the high one: not the order the saver writes.
bytes alpha_file() {
    bmp_builder file = image(2, 2, 32);
    file.header_size = 56;
    file.compression = 3;
    // Bottom row first; each pixel's bytes are alpha, blue, green, red.
    file.pixels = {0, 9, 8, 7, 64, 0, 0, 0, /* top row */ 255, 1, 2, 3, 128, 200, 100, 50};
    bytes built = file.build();
    const std::uint32_t masks[] = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
    for (std::size_t k = 0; k < 16; ++k) {
        built[14 + 40 + k] = static_cast<std::uint8_t>(masks[k / 4] >> (8 * (k % 4)));
    }
    return built;
}

// 3 x 2, 24 bits, rows stored top row first.
bytes top_down_file() {
    bmp_builder file = image(3, -2, 24);
    file.pixels =
        padded_rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}, 12);
    return file.build();
}

// Any BMP, in each layout, from a file and from its bytes: tight rows, a
// positive height, the file's depth and resolution, every pixel.
TEST(CppHeader, LoadsAndDecodesAnyBmpInEachLayout) {
    const struct {
        const char* name;
        bytes content;
        std::int32_t width, height, depth;
        std::vector<bgra_pixel> pixels;  // top row first
    } files[] = {
        {"RLE8",
         rle8_file(),
         3,
         2,
         8,
         {{10, 20, 30, 255},
          {40, 50, 60, 255},
          {70, 80, 90, 255},
          {40, 50, 60, 255},
          {40, 50, 60, 255},
          {0, 0, 0, 0}}},
        {"32 bits with an alpha mask",
         alpha_file(),
         2,
         2,
         32,
         {{1, 2, 3, 255}, {200, 100, 50, 128}, {9, 8, 7, 0}, {0, 0, 0, 64}}},
        {"top-down",
         top_down_file(),
         3,
         2,
         24,
         {{1, 2, 3, 255},
          {4, 5, 6, 255},
          {7, 8, 9, 255},
          {10, 11, 12, 255},
          {13, 14, 15, 255},
          {16, 17, 18, 255}}},
    };
    scratch_dir dir;
    for (const auto& f : files) {
        const std::string path = dir.write("any.bmp", f.content);
        for (const layout_with_bytes& c : converted_layouts) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            tavbmp::image want;
            want.width = f.width;
            want.height = f.height;
            want.depth = f.depth;
            want.resolution = 72;
            want.stride = f.width * c.pixel_bytes;
            want.layout = c.layout;
            want.pixels = in_layout(f.pixels, c.layout);
            tavbmp::image loaded;
            ASSERT_EQ(tavbmp::load(path.c_str(), loaded, c.layout), BMP_OK);
            expect_same_image(loaded, want);
            tavbmp::image decoded;
            ASSERT_EQ(tavbmp::decode(f.content, decoded, c.layout), BMP_OK);
            expect_same_image(decoded, want);
        }
    }
}

// Every layout saved from a caller's span (rows 3 bytes wider than their
// pixels, or tight), and as the bytes encode gives: loaded back in the same
// layout, every byte of every pixel returns.
TEST(CppHeader, SavesEachLayoutAndLoadsEveryByteBack) {
    const std::int32_t width = 5;
    const std::int32_t height = 3;
    scratch_dir dir;
    for (const layout_with_bytes& c : converted_layouts) {
        const std::int32_t row_bytes = width * c.pixel_bytes;
        // A stride of 0 means tight rows only to the converting saver.
        const bool tight_when_0 = c.layout != pixel_layout::gray && c.layout != pixel_layout::bgr;
        for (const std::int32_t stride : {row_bytes + 3, tight_when_0 ? 0 : row_bytes}) {
            SCOPED_TRACE(std::string(c.name) + ", stride " + std::to_string(stride));
            const bytes source = patterned(row_bytes, height, stride);
            const std::string file = dir.path("saved.bmp");
            ASSERT_EQ(tavbmp::save(file.c_str(), source, width, height, stride, c.layout, 254),
                      BMP_OK);
            std::vector<std::uint8_t> encoded;
            ASSERT_EQ(tavbmp::encode(source, width, height, stride, c.layout, 254, encoded),
                      BMP_OK);
            EXPECT_EQ(encoded, read_whole_file(file));

            tavbmp::image loaded;
            ASSERT_EQ(tavbmp::load(file.c_str(), loaded, c.layout), BMP_OK);
            EXPECT_EQ(loaded.depth, 8 * c.pixel_bytes);
            EXPECT_EQ(loaded.resolution, 254);
            EXPECT_EQ(loaded.pixels, patterned(row_bytes, height, 0));
            tavbmp::image decoded;
            ASSERT_EQ(tavbmp::decode(encoded, decoded, c.layout), BMP_OK);
            expect_same_image(decoded, loaded);

            // The image form, at the image's own stride and resolution.
            std::vector<std::uint8_t> encoded_again;
            ASSERT_EQ(tavbmp::encode(loaded, encoded_again), BMP_OK);
            EXPECT_EQ(encoded_again, encoded);
            ASSERT_EQ(tavbmp::save(file.c_str(), loaded), BMP_OK);
            EXPECT_EQ(read_whole_file(file), encoded);
        }
    }
    // save_bmp's layouts keep its stride 0: the first row for every row.
    for (const pixel_layout layout : {pixel_layout::gray, pixel_layout::bgr}) {
        const std::int32_t row_bytes = layout == pixel_layout::gray ? width : 3 * width;
        const bytes first_row = patterned(row_bytes, 1, 0);
        std::vector<std::uint8_t> encoded;
        ASSERT_EQ(tavbmp::encode(first_row, width, height, 0, layout, 72, encoded), BMP_OK);
        tavbmp::image decoded;
        ASSERT_EQ(tavbmp::decode(encoded, decoded, layout), BMP_OK);
        bytes repeated;
        for (std::int32_t y = 0; y < height; ++y) {
            repeated.insert(repeated.end(), first_row.begin(), first_row.end());
        }
        EXPECT_EQ(decoded.pixels, repeated);
    }
}

// An image whose buffer passes 2^31 - 1 bytes, as the classic load bounds
// it, is refused before anything is allocated, however few bytes claim it;
// an image with no pixels loads with none. Refusals leave the caller's image
// as it was.
TEST(CppHeader, LoadsInALayoutOnlyWhatAnImageHolds) {
    const struct sized_case {
        const char* name;
        std::int32_t width, height;
        pixel_layout layout;
        bmp_status status;
    } cases[] = {
        {"rgba: 2^31 bytes", 1 << 14, 1 << 15, pixel_layout::rgba, BMP_ERR_FORMAT},
        {"bgra: one row of 2^31 bytes", 1 << 29, 1, pixel_layout::bgra, BMP_ERR_FORMAT},
        {"rgb: rows of 3 * (2^31 - 1) bytes", 0x7FFFFFFF, 2, pixel_layout::rgb, BMP_ERR_FORMAT},
        {"gray: 2^31 - 1 rows of 2 bytes, top-down", 2, -0x7FFFFFFF, pixel_layout::gray,
         BMP_ERR_FORMAT},
        {"rgba: 2^33 bytes, past a 32-bit size_t", 1 << 28, 8, pixel_layout::rgba, BMP_ERR_FORMAT},
        {"width 0", 0, 2, pixel_layout::rgba, BMP_OK},
        {"height 0", 5, 0, pixel_layout::gray, BMP_OK},
    };
    for (const sized_case& c : cases) {
        SCOPED_TRACE(c.name);
        // RLE8 headers with no pixels but the end of the bitmap: nothing in
        // the file bounds the image.
        bmp_builder file = image(c.width, c.height, 8);
        file.compression = 1;
        file.palette = palette_of({{1, 2, 3}});
        file.pixels = {0, 1};
        tavbmp::image picture;
        picture.width = 77;
        ASSERT_EQ(tavbmp::decode(file.build(), picture, c.layout), c.status);
        if (c.status != BMP_OK) {
            EXPECT_EQ(picture.width, 77);
            continue;
        }
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.stride, c.width * (c.layout == pixel_layout::gray ? 1 : 4));
        EXPECT_EQ(picture.layout, c.layout);
        EXPECT_TRUE(picture.pixels.empty());
    }
}

// Every file of the BMP Suite, when it is beside the repository, through both
// readers.
TEST(CppHeader, DecodesEveryBmpSuiteFileAsLoadLoadsIt) {
    const std::filesystem::path root(TAVBMP_BMPSUITE_DIR);
    if (!std::filesystem::is_directory(root)) {
        GTEST_SKIP() << "BMP Suite not found at " << root.string();
    }
    int files = 0;
    int good_files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".bmp") {
            continue;
        }
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        tavbmp::image decoded;
        tavbmp::image loaded;
        testing::internal::CaptureStdout();  // the lines load prints for broken files
        const bmp_status load_status = tavbmp::load(file.c_str(), loaded);
        testing::internal::GetCapturedStdout();
        const bytes content = read_whole_file(file);
        EXPECT_EQ(tavbmp::decode(content, decoded), load_status);
        expect_same_image(decoded, loaded);

        // The converting reader, which decodes every good file.
        tavbmp::image converted;
        tavbmp::image converted_from_bytes;
        const bmp_status status = tavbmp::load(file.c_str(), converted, pixel_layout::rgba);
        EXPECT_EQ(tavbmp::decode(content, converted_from_bytes, pixel_layout::rgba), status);
        expect_same_image(converted_from_bytes, converted);
        if (entry.path().parent_path().filename() == "g") {
            EXPECT_EQ(status, BMP_OK);
            ++good_files;
        }
        ++files;
    }
    EXPECT_GT(files, 50);
    EXPECT_EQ(good_files, 27);
}

// 8 bits, 4 entries whose colours differ with the size (so files of
// different sizes have different palettes), indices (x + 2y) % 4.
bytes palette_file(std::int32_t width, std::int32_t height) {
    bmp_builder file = image(width, height, 8);
    const auto tint = static_cast<std::uint8_t>(width * height);
    file.palette = palette_of({{tint, 0, 0}, {0, tint, 0}, {0, 0, tint}, {tint, tint, tint}});
    file.colours_used = 4;
    const auto row_bytes = static_cast<std::size_t>(4 * ((width + 3) / 4));
    file.pixels.resize(row_bytes * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Rows are stored bottom-up.
            file.pixels[static_cast<std::size_t>(height - 1 - y) * row_bytes +
                        static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x + 2 * y) % 4);
        }
    }
    return file.build();
}

// A file that another program rewrites right after each header query (or
// each read of the pixels), with the next of `changes` while there are any
// (nullopt removes it). load's loop takes any source with these calls (a file
// by narrow or wide name, bytes in memory); this one runs it through the real
// entry points of every reader on a real file, with every time the change
// that a real race makes only by chance.
struct file_changing_after_query {
    std::string path;
    std::vector<std::optional<bytes>> changes;
    bool after_pixels = false;
    mutable std::size_t queries = 0;
    mutable std::size_t loads = 0;

    tavbmp::detail::named_file<char> file() const { return {path.c_str()}; }
    bmp_status header(bmp_info* info) const { return queried(file().header(info)); }
    bmp_status image_header(bmp_info* info) const { return queried(file().image_header(info)); }
    bmp_status load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                    std::int32_t* height) const {
        return loaded(file().load(pixels, capacity, width, height));
    }
    bmp_status image_load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                          std::int32_t* height, std::int32_t layout) const {
        return loaded(file().image_load(pixels, capacity, width, height, layout));
    }
    bmp_status describe(bmp_description* description) const { return file().describe(description); }

    bmp_status queried(bmp_status status) const {
        if (!after_pixels) {
            change(queries);
        }
        ++queries;
        return status;
    }
    bmp_status loaded(bmp_status status) const {
        if (after_pixels) {
            change(loads);
        }
        ++loads;
        return status;
    }
    void change(std::size_t made_before) const {
        if (made_before >= changes.size()) {
            return;
        }
        const std::optional<bytes>& change = changes[made_before];
        if (change) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(change->data()),
                       static_cast<std::streamsize>(change->size()));
        } else {
            std::filesystem::remove(path);
        }
    }
};

struct changing_case {
    const char* name;
    bytes first;
    std::vector<std::optional<bytes>> changes;
    bmp_status status;
    std::size_t attempts;
};

// Loads through `how` from a file that changes as each case says, after each
// header query or after each read of the pixels.
template <class reading>
void expect_loads_of_changing_files(const reading& how, const std::vector<changing_case>& cases,
                                    bool after_pixels) {
    scratch_dir dir;
    for (const changing_case& c : cases) {
        SCOPED_TRACE(c.name);
        const file_changing_after_query source{dir.write("changing.bmp", c.first), c.changes,
                                               after_pixels};
        tavbmp::image picture;
        picture.width = 77;
        testing::internal::CaptureStdout();  // the line a removed file prints
        EXPECT_EQ(tavbmp::detail::load_image(source, how, picture), c.status);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(source.queries, c.attempts);
        EXPECT_EQ(source.loads, c.attempts);
        if (c.status != BMP_OK) {
            EXPECT_EQ(picture.width, 77);
            EXPECT_TRUE(picture.pixels.empty());
            continue;
        }
        // The file no longer changes: what a load gives now.
        tavbmp::image settled;
        ASSERT_EQ(tavbmp::detail::load_image(source.file(), how, settled), BMP_OK);
        expect_same_image(picture, settled);
    }
}

// A file that grew (-4) or holds another width or height after the header was
// read is read again, three times in all; then the last attempt's code comes
// back. Other failures come back at once. The same for every reader.
TEST(CppHeader, LoadReadsAgainAFileThatChangedBetweenHeaderAndPixels) {
    const auto cases_of = [](bytes (*file)(std::int32_t, std::int32_t)) {
        return std::vector<changing_case>{
            {"grew once", file(2, 2), {file(3, 3)}, BMP_OK, 2},
            {"grew twice: the last attempt loads it",
             file(2, 2),
             {file(3, 3), file(4, 4)},
             BMP_OK,
             3},
            {"grew every time",
             file(2, 2),
             {file(3, 3), file(4, 4), file(5, 5)},
             BMP_ERR_CAPACITY,
             3},
            // 2 x 3 needs 24 bytes of the 48 a 4 x 4 image takes (18 of 48 in
            // rgb, 6 of 16 in index), so it loads.
            {"another shape in fewer bytes once", file(4, 4), {file(2, 3)}, BMP_OK, 2},
            {"another shape every time",
             file(4, 4),
             {file(2, 3), file(3, 2), file(2, 2)},
             BMP_ERR_FORMAT,
             3},
            {"removed", file(2, 2), {std::nullopt}, BMP_ERR_FILE, 1},
        };
    };
    {
        SCOPED_TRACE("classic reader");
        expect_loads_of_changing_files(tavbmp::detail::classic_reading{}, cases_of(colour_file),
                                       false);
    }
    {
        SCOPED_TRACE("converting reader, rgb");
        expect_loads_of_changing_files(tavbmp::detail::converting_reading{pixel_layout::rgb},
                                       cases_of(colour_file), false);
    }
    {
        SCOPED_TRACE("indices");
        expect_loads_of_changing_files(tavbmp::detail::indexed_reading{}, cases_of(palette_file),
                                       false);
    }
}

// The palette is read after the indices: a file of another shape in its place
// by then is read again (its palette is not the indices'), and a file removed
// by then gives read_BMP_description's -1.
TEST(CppHeader, LoadOfIndicesReadsAgainAFileThatChangedBeforeItsPalette) {
    expect_loads_of_changing_files(
        tavbmp::detail::indexed_reading{},
        {
            {"another shape once", palette_file(2, 2), {palette_file(3, 3)}, BMP_OK, 2},
            {"another shape every time",
             palette_file(2, 2),
             {palette_file(3, 3), palette_file(4, 4), palette_file(2, 3)},
             BMP_ERR_FORMAT,
             3},
            {"removed", palette_file(2, 2), {std::nullopt}, BMP_ERR_FILE, 1},
        },
        true);
}

// A string literal, a std::string, a path and a wide literal each pick one
// overload: none is ambiguous.
template <class name>
concept names_a_file = requires(const name& file, tavbmp::image& picture,
                                tavbmp::header_fields& fields, bmp_description& description) {
    tavbmp::query(file, fields);
    tavbmp::describe(file, description);
    tavbmp::load(file, picture);
    tavbmp::load(file, picture, pixel_layout::rgba);
    tavbmp::save(file, std::as_const(picture));
    tavbmp::save(file, std::as_const(picture), tavbmp::indexed_format{});
    tavbmp::save(file, std::as_const(picture), tavbmp::format16::rgb565);
    tavbmp::save(file, picture.pixels, 1, 1, 4, pixel_layout::bgr, 72);
    tavbmp::save(file, picture.pixels, 1, 1, 4, picture.palette, 72, tavbmp::indexed_format{});
    tavbmp::save(file, picture.pixels, 1, 1, 4, pixel_layout::bgr, 72, tavbmp::format16::rgb555);
};
static_assert(names_a_file<char[6]> && names_a_file<const char*> && names_a_file<std::string> &&
              names_a_file<std::filesystem::path> && names_a_file<wchar_t[6]>);

// The bytes of a file in memory are never taken for a name.
template <class content>
concept describes_bytes = requires(const content& bytes, bmp_description& description) {
    tavbmp::describe(bytes, description);
    tavbmp::describe(std::span(bytes), description);
};
static_assert(describes_bytes<bytes> && describes_bytes<std::array<std::uint8_t, 4>>);

// Names beyond ASCII, as a std::filesystem::path: UTF-8 bytes on Linux, UTF-16
// through the W entry points on Windows. A file the face saves is read back by
// the standard library, and one the standard library writes is loaded.
TEST(CppHeader, PathsReachTheFileUnderItsOwnName) {
    scratch_dir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path("x")).parent_path();
    const std::filesystem::path name(u8"κόκκινο-红色.bmp");
    const std::filesystem::path file = folder / name;

    const bytes colour = colour_file(3, 2);
    tavbmp::image picture;
    ASSERT_EQ(tavbmp::decode(colour, picture), BMP_OK);
    ASSERT_EQ(tavbmp::save(file, picture), BMP_OK);
    std::vector<std::uint8_t> encoded;
    ASSERT_EQ(tavbmp::encode(picture, encoded), BMP_OK);
    {
        std::ifstream saved(file, std::ios::binary);
        EXPECT_EQ(bytes(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()),
                  encoded);
    }

    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(colour.data()),
               static_cast<std::streamsize>(colour.size()));
    tavbmp::header_fields fields;
    ASSERT_EQ(tavbmp::query(file, fields), BMP_OK);
    EXPECT_EQ(fields.width, 3);
    tavbmp::image loaded;
    ASSERT_EQ(tavbmp::load(file, loaded), BMP_OK);
    expect_same_image(loaded, picture);
    EXPECT_EQ(tavbmp::save(file, picture.pixels, 3, 2, picture.stride, pixel_layout::bgr, 72),
              BMP_OK);

    // The converting reader and saver by the same name.
    tavbmp::image rgba;
    ASSERT_EQ(tavbmp::decode(colour, rgba, pixel_layout::rgba), BMP_OK);
    ASSERT_EQ(tavbmp::save(file, rgba), BMP_OK);
    tavbmp::image rgba_loaded;
    ASSERT_EQ(tavbmp::load(file, rgba_loaded, pixel_layout::rgba), BMP_OK);
    EXPECT_EQ(rgba_loaded.depth, 32);
    EXPECT_EQ(rgba_loaded.pixels, rgba.pixels);

    // Indices with their palette, 16 bits and the description by the same name.
    tavbmp::image indexed;
    ASSERT_EQ(tavbmp::decode(palette_file(3, 2), indexed, pixel_layout::index), BMP_OK);
    ASSERT_EQ(tavbmp::save(file, indexed), BMP_OK);
    tavbmp::image indexed_loaded;
    ASSERT_EQ(tavbmp::load(file, indexed_loaded, pixel_layout::index), BMP_OK);
    EXPECT_EQ(indexed_loaded.pixels, indexed.pixels);
    EXPECT_EQ(indexed_loaded.palette, indexed.palette);
    ASSERT_EQ(tavbmp::save(file, rgba, tavbmp::format16::rgb565), BMP_OK);
    bmp_description description{};
    ASSERT_EQ(tavbmp::describe(file, description), BMP_OK);
    EXPECT_EQ(description.bits_per_pixel, 16);

    // The folder lists the name as it was given.
    std::vector<std::filesystem::path> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        listed.push_back(entry.path().filename());
    }
    EXPECT_EQ(listed, std::vector<std::filesystem::path>{name});
#ifdef _WIN32
    // Greek and Chinese letters that no ANSI code page holds together: only a
    // UTF-16 name reaches the system unchanged.
    static_assert(std::is_same_v<std::filesystem::path::value_type, wchar_t>);
    EXPECT_EQ(listed.at(0).wstring(),
              L"\u03ba\u03cc\u03ba\u03ba\u03b9\u03bd\u03bf-\u7ea2\u8272.bmp");
#endif

    // A std::string goes through the same overload; a missing file is -1.
    EXPECT_EQ(tavbmp::load(dir.path("missing.bmp"), loaded), BMP_ERR_FILE);
}

// The entries of a palette from (blue, green, red) triples.
std::vector<tavbmp::palette_entry> entries_of(
    std::initializer_list<std::array<std::uint8_t, 3>> colours) {
    std::vector<tavbmp::palette_entry> entries;
    for (const auto& colour : colours) {
        entries.push_back({colour[0], colour[1], colour[2], 0});
    }
    return entries;
}

// A palette file of each kind, from a file and from its bytes: one byte a
// pixel, the index as stored (one past the palette too), tight rows, a
// positive height, the file's depth, and the entries the file supplies.
TEST(CppHeader, LoadsTheIndicesAndThePaletteOfAPaletteFile) {
    bmp_builder past_palette = image(3, 2, 8);
    past_palette.palette = palette_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    past_palette.colours_used = 3;
    past_palette.pixels = padded_rows({{2, 0, 1}, {0, 1, 5}}, 4);
    bmp_builder top_down_4 = image(3, -2, 4);
    top_down_4.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    top_down_4.colours_used = 2;
    top_down_4.pixels = padded_rows({{0x10, 0x10}, {0x01, 0x10}}, 4);  // top row first
    bmp_builder mono = image(9, 2, 1);
    mono.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    mono.pixels = padded_rows({{0xFF, 0x80}, {0x55, 0x00}}, 4);
    bmp_builder os2 = image(3, 1, 1);
    os2.os2_core = true;
    os2.palette = {0, 0, 255, 255, 0, 0};  // 3 bytes an entry
    os2.pixels = {0xA0, 0, 0, 0};
    const struct {
        const char* name;
        bytes content;
        std::int32_t width, height, depth;
        bytes indices;  // top row first
        std::vector<tavbmp::palette_entry> palette;
    } files[] = {
        {"8 bits, an index past the 3 entries",
         past_palette.build(),
         3,
         2,
         8,
         {0, 1, 5, 2, 0, 1},
         entries_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})},
        {"4 bits, top-down",
         top_down_4.build(),
         3,
         2,
         4,
         {1, 0, 1, 0, 1, 1},
         entries_of({{0, 0, 0}, {255, 255, 255}})},
        {"1 bit",
         mono.build(),
         9,
         2,
         1,
         {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         entries_of({{0, 0, 0}, {255, 255, 255}})},
        {"RLE8, a pixel its codes skip",
         rle8_file(),
         3,
         2,
         8,
         {0, 1, 2, 1, 1, 0},
         entries_of({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}})},
        {"OS/2 1.x, entries of 3 bytes",
         os2.build(),
         3,
         1,
         1,
         {1, 0, 1},
         entries_of({{0, 0, 255}, {255, 0, 0}})},
    };
    scratch_dir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.write("indexed.bmp", f.content);
        tavbmp::image loaded;
        ASSERT_EQ(tavbmp::load(path.c_str(), loaded, pixel_layout::index), BMP_OK);
        EXPECT_EQ(loaded.width, f.width);
        EXPECT_EQ(loaded.height, f.height);
        EXPECT_EQ(loaded.depth, f.depth);
        EXPECT_EQ(loaded.stride, f.width);
        EXPECT_EQ(loaded.layout, pixel_layout::index);
        EXPECT_EQ(loaded.pixels, f.indices);
        EXPECT_EQ(loaded.palette, f.palette);
        tavbmp::image decoded;
        ASSERT_EQ(tavbmp::decode(f.content, decoded, pixel_layout::index), BMP_OK);
        expect_same_image(decoded, loaded);
    }
}

// describe gives read_BMP_description's fields, the same from a name and from
// the bytes; it sets the size itself, and leaves the caller's description as
// it was when the C function refuses.
TEST(CppHeader, DescribesAFileByNameAndByItsBytes) {
    const struct {
        const char* name;
        bytes content;
        std::int32_t height, top_down, depth, compression, header_size, entries;
        std::array<std::uint32_t, 4> masks;
        std::int32_t has_alpha;
    } files[] = {
        {"32 bits, masks in a 56-byte header",
         alpha_file(),
         2,
         0,
         32,
         3,
         56,
         0,
         {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
         1},
        {"24 bits, top-down", top_down_file(), 2, 1, 24, 0, 40, 0, {0xFF0000, 0xFF00, 0xFF, 0}, 0},
        {"RLE8", rle8_file(), 2, 0, 8, 1, 40, 3, {0, 0, 0, 0}, 0},
    };
    scratch_dir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        bmp_description from_name{};
        ASSERT_EQ(tavbmp::describe(dir.write("described.bmp", f.content).c_str(), from_name),
                  BMP_OK);
        bmp_description from_bytes{};
        ASSERT_EQ(tavbmp::describe(f.content, from_bytes), BMP_OK);
        EXPECT_EQ(std::memcmp(&from_name, &from_bytes, sizeof(bmp_description)), 0);
        EXPECT_EQ(from_name.size, static_cast<std::int32_t>(sizeof(bmp_description)));
        EXPECT_EQ(from_name.height, f.height);
        EXPECT_EQ(from_name.top_down, f.top_down);
        EXPECT_EQ(from_name.bits_per_pixel, f.depth);
        EXPECT_EQ(from_name.compression, f.compression);
        EXPECT_EQ(from_name.info_header_size, f.header_size);
        EXPECT_EQ(from_name.palette_entries, f.entries);
        EXPECT_EQ(std::to_array(from_name.masks), f.masks);
        EXPECT_EQ(from_name.has_alpha, f.has_alpha);
    }

    bmp_builder not_bmp;
    not_bmp.signature[0] = 'M';
    bmp_description untouched{};
    untouched.width = 77;
    bmp_description description = untouched;
    EXPECT_EQ(tavbmp::describe(dir.path("missing.bmp").c_str(), description), BMP_ERR_FILE);
    EXPECT_EQ(tavbmp::describe(dir.write("wrong.bmp", not_bmp.build()).c_str(), description),
              BMP_ERR_FORMAT);
    EXPECT_EQ(tavbmp::describe(not_bmp.build(), description), BMP_ERR_FORMAT);
    EXPECT_EQ(tavbmp::describe(bytes{}, description), BMP_ERR_FORMAT);
    EXPECT_EQ(std::memcmp(&description, &untouched, sizeof(bmp_description)), 0);
}

// The file an index image is saved as: the depth and coding the format names,
// or with none the smallest depth of 1, 4 and 8 (4 and 8 run-length coded)
// that holds the palette; exactly the palette's entries. From a span with
// rows wider than their pixels, from the image decoded back (which holds every
// index and entry), by name and in memory: the same bytes.
TEST(CppHeader, SavesIndicesAtTheDepthAndCodingTheFormatNames) {
    const struct {
        std::int32_t entries;
        tavbmp::indexed_format format;
        std::int32_t depth, compression;  // as the file states them
    } cases[] = {
        {2, {}, 1, 0},         {3, {}, 4, 0},        {16, {}, 4, 0},        {17, {}, 8, 0},
        {256, {}, 8, 0},       {2, {0, true}, 4, 2}, {16, {0, true}, 4, 2}, {17, {0, true}, 8, 1},
        {3, {2, false}, 2, 0}, {3, {8, true}, 8, 1}, {2, {8, false}, 8, 0},
    };
    const std::int32_t width = 13;  // odd, and runs of 6 and single pixels
    const std::int32_t height = 3;
    const std::int32_t stride = width + 3;
    scratch_dir dir;
    const std::string file = dir.path("indexed.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, " +
                     std::to_string(c.format.bits_per_pixel) + " bits" +
                     (c.format.run_length ? ", RLE" : ""));
        std::vector<tavbmp::palette_entry> palette;
        for (std::int32_t k = 0; k < c.entries; ++k) {
            palette.push_back({pattern(k, 0), pattern(k, 1), pattern(k, 2), 0});
        }
        bytes indices(static_cast<std::size_t>(stride * (height - 1) + width), 0xEE);
        bytes tight;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::int32_t index = x < 6 ? y % c.entries : (x * 7 + y * 3) % c.entries;
                indices[static_cast<std::size_t>(y * stride + x)] =
                    static_cast<std::uint8_t>(index);
                tight.push_back(static_cast<std::uint8_t>(index));
            }
        }
        std::vector<std::uint8_t> encoded;
        ASSERT_EQ(tavbmp::encode(indices, width, height, stride, palette, 254, c.format, encoded),
                  BMP_OK);
        ASSERT_EQ(
            tavbmp::save(file.c_str(), indices, width, height, stride, palette, 254, c.format),
            BMP_OK);
        EXPECT_EQ(read_whole_file(file), encoded);

        bmp_description description{};
        ASSERT_EQ(tavbmp::describe(encoded, description), BMP_OK);
        EXPECT_EQ(description.bits_per_pixel, c.depth);
        EXPECT_EQ(description.compression, c.compression);
        EXPECT_EQ(description.palette_entries, c.entries);
        tavbmp::image decoded;
        ASSERT_EQ(tavbmp::decode(encoded, decoded, pixel_layout::index), BMP_OK);
        EXPECT_EQ(decoded.pixels, tight);
        EXPECT_EQ(decoded.palette, palette);
        EXPECT_EQ(decoded.depth, c.depth);

        // The image form, at the image's own stride and resolution.
        std::vector<std::uint8_t> encoded_again;
        ASSERT_EQ(tavbmp::encode(decoded, c.format, encoded_again), BMP_OK);
        EXPECT_EQ(encoded_again, encoded);
        ASSERT_EQ(tavbmp::save(file.c_str(), decoded, c.format), BMP_OK);
        EXPECT_EQ(read_whole_file(file), encoded);
        if (c.format.bits_per_pixel == 0 && !c.format.run_length) {
            // With no format, as save and encode take any image.
            ASSERT_EQ(tavbmp::encode(decoded, encoded_again), BMP_OK);
            EXPECT_EQ(encoded_again, encoded);
            ASSERT_EQ(tavbmp::save(file.c_str(), decoded), BMP_OK);
            EXPECT_EQ(read_whole_file(file), encoded);
        }
    }
}

// A channel value saved in `bits` bits, then read back to 8: rounded both ways.
std::uint8_t through_bits(std::uint8_t value, int bits) {
    const int most = (1 << bits) - 1;
    const int kept = (2 * value * most + 255) / (2 * 255);
    return static_cast<std::uint8_t>((2 * kept * 255 + most) / (2 * most));
}

// Code written for 1.2 initialises an image by its first seven fields: the
// palette after them keeps it compiling without a warning (this file is built
// with -Werror=missing-field-initializers).
static_assert(std::is_aggregate_v<tavbmp::image>);
const tavbmp::image gray_image_of_1_2 = {2, 1, 8, 72, 2, pixel_layout::gray, {0, 255}};

// Every colour layout saved at 16 bits in both formats, from rows wider than
// their pixels and from tight ones (a stride of 0 is tight rows here in every
// layout): the file's fields, and each channel read back as the rounding to
// 5 or 6 bits leaves it.
TEST(CppHeader, SavesEachColourLayoutAt16Bits) {
    const std::int32_t width = 5;
    const std::int32_t height = 3;
    const struct {
        tavbmp::format16 format;
        std::int32_t compression, green_bits;
        std::array<std::uint32_t, 4> masks;
    } formats[] = {
        {tavbmp::format16::rgb565, 3, 6, {0xF800, 0x07E0, 0x001F, 0}},
        {tavbmp::format16::rgb555, 0, 5, {0x7C00, 0x03E0, 0x001F, 0}},
    };
    scratch_dir dir;
    const std::string file = dir.path("sixteen.bmp");
    for (const auto& f : formats) {
        for (const layout_with_bytes& c : converted_layouts) {
            const std::int32_t row_bytes = width * c.pixel_bytes;
            for (const std::int32_t stride : {row_bytes + 3, 0}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(16 - f.green_bits) +
                             " bits of green, stride " + std::to_string(stride));
                const bytes source = patterned(row_bytes, height, stride);
                std::vector<std::uint8_t> encoded;
                ASSERT_EQ(
                    tavbmp::encode(source, width, height, stride, c.layout, 72, f.format, encoded),
                    BMP_OK);
                ASSERT_EQ(tavbmp::save(file.c_str(), source, width, height, stride, c.layout, 72,
                                       f.format),
                          BMP_OK);
                EXPECT_EQ(read_whole_file(file), encoded);
                const tavbmp::image picture{width, height, 0, 72, stride, c.layout, source};
                std::vector<std::uint8_t> encoded_again;
                ASSERT_EQ(tavbmp::encode(picture, f.format, encoded_again), BMP_OK);
                EXPECT_EQ(encoded_again, encoded);
                ASSERT_EQ(tavbmp::save(file.c_str(), picture, f.format), BMP_OK);
                EXPECT_EQ(read_whole_file(file), encoded);

                bmp_description description{};
                ASSERT_EQ(tavbmp::describe(encoded, description), BMP_OK);
                EXPECT_EQ(description.bits_per_pixel, 16);
                EXPECT_EQ(description.compression, f.compression);
                EXPECT_EQ(std::to_array(description.masks), f.masks);
                tavbmp::image decoded;
                ASSERT_EQ(tavbmp::decode(encoded, decoded, pixel_layout::rgb), BMP_OK);
                const bytes tight = patterned(row_bytes, height, 0);
                bytes want;
                for (std::size_t k = 0; k < tight.size(); k += c.pixel_bytes) {
                    const std::uint8_t* p = tight.data() + k;
                    std::array<std::uint8_t, 3> rgb{p[0], p[0], p[0]};  // gray
                    if (c.layout == pixel_layout::bgr || c.layout == pixel_layout::bgra) {
                        rgb = {p[2], p[1], p[0]};
                    } else if (c.layout != pixel_layout::gray) {
                        rgb = {p[0], p[1], p[2]};
                    }
                    want.insert(want.end(),
                                {through_bits(rgb[0], 5), through_bits(rgb[1], f.green_bits),
                                 through_bits(rgb[2], 5)});
                }
                EXPECT_EQ(decoded.pixels, want);
            }
        }
    }
    // An image initialised as 1.2's code does.
    std::vector<std::uint8_t> from_image;
    std::vector<std::uint8_t> from_span;
    ASSERT_EQ(tavbmp::encode(gray_image_of_1_2, tavbmp::format16::rgb565, from_image), BMP_OK);
    ASSERT_EQ(tavbmp::encode(gray_image_of_1_2.pixels, 2, 1, 2, pixel_layout::gray, 72,
                             tavbmp::format16::rgb565, from_span),
              BMP_OK);
    EXPECT_EQ(from_image, from_span);
}

// What the savers of indices and of 16 bits refuse, or what would make them
// read outside the caller's bytes: -1, no file created, and encode leaves the
// caller's bytes as they were.
TEST(CppHeader, RefusesIndicesAnd16BitImagesItCannotSave) {
    scratch_dir dir;
    const std::string file = dir.path("refused.bmp");
    const auto expect_refused = [&](const auto& save, const auto& encode) {
        EXPECT_EQ(save(file.c_str()), BMP_ERR_FILE);
        EXPECT_FALSE(std::filesystem::exists(file));
        std::vector<std::uint8_t> encoded{1, 2, 3};
        EXPECT_EQ(encode(encoded), BMP_ERR_FILE);
        EXPECT_EQ(encoded, (std::vector<std::uint8_t>{1, 2, 3}));
    };
    const struct {
        const char* name;
        std::size_t span_bytes;
        std::uint8_t index;  // every pixel's
        std::int32_t width, height, stride, entries;
        tavbmp::indexed_format format;
    } indexed[] = {
        {"one byte short of the last row", 8 + 5 - 1, 1, 5, 2, 8, 4, {}},
        {"a stride of 0 is tight rows, one byte short", 2 * 5 - 1, 1, 5, 2, 0, 4, {}},
        {"a negative stride would read before the span", 64, 1, 5, 2, -8, 4, {}},
        {"an index past the palette", 64, 4, 5, 2, 8, 4, {}},
        {"no palette", 64, 0, 5, 2, 8, 0, {}},
        {"17 entries at 4 bits", 64, 1, 5, 2, 8, 17, {4, false}},
        {"257 entries", 64, 1, 5, 2, 8, 257, {}},
        {"run-length coding at 1 bit", 64, 1, 5, 2, 8, 2, {1, true}},
        {"3 bits", 64, 1, 5, 2, 8, 4, {3, false}},
        {"negative width", 64, 1, -5, 2, 8, 4, {}},
    };
    for (const auto& c : indexed) {
        SCOPED_TRACE(c.name);
        const bytes indices(c.span_bytes, c.index);
        const std::vector<tavbmp::palette_entry> palette(static_cast<std::size_t>(c.entries));
        expect_refused(
            [&](const char* name) {
                return tavbmp::save(name, indices, c.width, c.height, c.stride, palette, 72,
                                    c.format);
            },
            [&](std::vector<std::uint8_t>& encoded) {
                return tavbmp::encode(indices, c.width, c.height, c.stride, palette, 72, c.format,
                                      encoded);
            });
    }
    {
        SCOPED_TRACE("an image in another layout is not taken for indices");
        const tavbmp::image gray{2, 1, 8, 72, 2, pixel_layout::gray, {0, 1}, {{}, {}}};
        expect_refused(
            [&](const char* name) { return tavbmp::save(name, gray, tavbmp::indexed_format{}); },
            [&](std::vector<std::uint8_t>& encoded) {
                return tavbmp::encode(gray, tavbmp::indexed_format{}, encoded);
            });
    }

    const struct {
        const char* name;
        std::size_t span_bytes;
        std::int32_t width, height, stride;
        pixel_layout layout;
        tavbmp::format16 format;
    } sixteen[] = {
        {"gray: a stride of 0 is tight rows, not the first row again", 5, 5, 3, 0,
         pixel_layout::gray, tavbmp::format16::rgb565},
        {"bgr: a stride of 0 is tight rows, one byte short", 2 * 15 - 1, 5, 2, 0, pixel_layout::bgr,
         tavbmp::format16::rgb555},
        {"rgba: one byte short of the last row", 24 + 20 - 1, 5, 2, 24, pixel_layout::rgba,
         tavbmp::format16::rgb565},
        {"a negative stride would read before the span", 64, 5, 2, -15, pixel_layout::rgb,
         tavbmp::format16::rgb565},
        {"mono", 64, 5, 2, 8, pixel_layout::mono, tavbmp::format16::rgb565},
        {"index", 64, 5, 2, 8, pixel_layout::index, tavbmp::format16::rgb565},
        {"no layout", 64, 5, 2, 8, pixel_layout::none, tavbmp::format16::rgb565},
        {"a format that is none", 64, 5, 2, 16, pixel_layout::bgr, tavbmp::format16{3}},
    };
    for (const auto& c : sixteen) {
        SCOPED_TRACE(c.name);
        const bytes pixels(c.span_bytes, 0x5A);
        expect_refused(
            [&](const char* name) {
                return tavbmp::save(name, pixels, c.width, c.height, c.stride, c.layout, 72,
                                    c.format);
            },
            [&](std::vector<std::uint8_t>& encoded) {
                return tavbmp::encode(pixels, c.width, c.height, c.stride, c.layout, 72, c.format,
                                      encoded);
            });
    }
    // The layout save takes no palette: it refuses indices.
    const bytes indices(64, 1);
    expect_refused(
        [&](const char* name) {
            return tavbmp::save(name, indices, 5, 2, 8, pixel_layout::index, 72);
        },
        [&](std::vector<std::uint8_t>& encoded) {
            return tavbmp::encode(indices, 5, 2, 8, pixel_layout::index, 72, encoded);
        });
}

// Every palette file of the BMP Suite's good files, when it is beside the
// repository: its indices and palette loaded, saved at its own depth (and run-
// length coded where the depth can be) and at the format's default, and read
// back the same. A file with an index past its palette cannot be saved.
TEST(CppHeader, SavesEveryBmpSuitePaletteFileAndReadsItsIndicesBack) {
    const std::filesystem::path root = std::filesystem::path(TAVBMP_BMPSUITE_DIR) / "g";
    if (!std::filesystem::is_directory(root)) {
        GTEST_SKIP() << "BMP Suite not found at " << root.string();
    }
    int palette_files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        bmp_description description{};
        ASSERT_EQ(tavbmp::describe(file.c_str(), description), BMP_OK);
        if (description.bits_per_pixel > 8) {
            continue;
        }
        ++palette_files;
        tavbmp::image loaded;
        ASSERT_EQ(tavbmp::load(file.c_str(), loaded, pixel_layout::index), BMP_OK);
        EXPECT_EQ(loaded.palette.size(), static_cast<std::size_t>(description.palette_entries));
        tavbmp::image decoded;
        ASSERT_EQ(tavbmp::decode(read_whole_file(file), decoded, pixel_layout::index), BMP_OK);
        expect_same_image(decoded, loaded);

        const bool runs = loaded.depth == 4 || loaded.depth == 8;
        const bool within_palette =
            std::all_of(loaded.pixels.begin(), loaded.pixels.end(),
                        [&](std::uint8_t index) { return index < loaded.palette.size(); });
        for (const tavbmp::indexed_format format :
             {tavbmp::indexed_format{loaded.depth, false},
              tavbmp::indexed_format{loaded.depth, runs}, tavbmp::indexed_format{}}) {
            std::vector<std::uint8_t> encoded;
            if (!within_palette) {
                EXPECT_EQ(tavbmp::encode(loaded, format, encoded), BMP_ERR_FILE);
                continue;
            }
            ASSERT_EQ(tavbmp::encode(loaded, format, encoded), BMP_OK);
            tavbmp::image again;
            ASSERT_EQ(tavbmp::decode(encoded, again, pixel_layout::index), BMP_OK);
            EXPECT_EQ(again.pixels, loaded.pixels);
            EXPECT_EQ(again.palette, loaded.palette);
        }
    }
    EXPECT_EQ(palette_files, 18);
}

}  // namespace
}  // namespace tavbmp::test

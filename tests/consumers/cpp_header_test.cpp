// tavbmp.hpp: the buffers it sizes, the sizes it refuses before any
// allocation, and the cases it passes through as the C entry points give them.
#include <gtest/gtest.h>

#include <cstdint>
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

// A file that another program rewrites right after each header query, with
// the next of `changes` while there are any (nullopt removes it). load's loop
// takes any source with these calls (a file by narrow or wide name, bytes in
// memory); this one runs it through the real entry points of both readers on
// a real file, with every time the change that a real race makes only by
// chance.
struct file_changing_after_query {
    std::string path;
    std::vector<std::optional<bytes>> changes;
    mutable std::size_t queries = 0;
    mutable std::size_t loads = 0;

    tavbmp::detail::named_file<char> file() const { return {path.c_str()}; }
    bmp_status header(bmp_info* info) const { return changed_after(file().header(info)); }
    bmp_status image_header(bmp_info* info) const {
        return changed_after(file().image_header(info));
    }
    bmp_status load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                    std::int32_t* height) const {
        ++loads;
        return file().load(pixels, capacity, width, height);
    }
    bmp_status image_load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                          std::int32_t* height, std::int32_t layout) const {
        ++loads;
        return file().image_load(pixels, capacity, width, height, layout);
    }

    bmp_status changed_after(bmp_status status) const {
        if (queries < changes.size()) {
            const std::optional<bytes>& change = changes[queries];
            if (change) {
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(change->data()),
                           static_cast<std::streamsize>(change->size()));
            } else {
                std::filesystem::remove(path);
            }
        }
        ++queries;
        return status;
    }
};

// A file that grew (-4) or holds another width or height after the header was
// read is read again, three times in all; then the last attempt's code comes
// back. Other failures come back at once. The same for both readers.
TEST(CppHeader, LoadReadsAgainAFileThatChangedBetweenHeaderAndPixels) {
    const struct {
        const char* name;
        bytes first;
        std::vector<std::optional<bytes>> changes;
        bmp_status status;
        std::size_t attempts;
    } cases[] = {
        {"grew once", colour_file(2, 2), {colour_file(3, 3)}, BMP_OK, 2},
        {"grew twice: the last attempt loads it",
         colour_file(2, 2),
         {colour_file(3, 3), colour_file(4, 4)},
         BMP_OK,
         3},
        {"grew every time",
         colour_file(2, 2),
         {colour_file(3, 3), colour_file(4, 4), colour_file(5, 5)},
         BMP_ERR_CAPACITY,
         3},
        // 2 x 3 needs 24 bytes of the 48 a 4 x 4 image takes (18 of 48 in rgb),
        // so it loads.
        {"another shape in fewer bytes once", colour_file(4, 4), {colour_file(2, 3)}, BMP_OK, 2},
        {"another shape every time",
         colour_file(4, 4),
         {colour_file(2, 3), colour_file(3, 2), colour_file(2, 2)},
         BMP_ERR_FORMAT,
         3},
        {"removed", colour_file(2, 2), {std::nullopt}, BMP_ERR_FILE, 1},
    };
    scratch_dir dir;
    const auto run = [&](const auto& how, const std::string& reader) {
        for (const auto& c : cases) {
            SCOPED_TRACE(reader + ": " + c.name);
            const file_changing_after_query source{dir.write("changing.bmp", c.first), c.changes};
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
    };
    run(tavbmp::detail::classic_reading{}, "classic reader");
    run(tavbmp::detail::converting_reading{pixel_layout::rgb}, "converting reader, rgb");
}

// A string literal, a std::string, a path and a wide literal each pick one
// overload: none is ambiguous.
template <class name>
concept names_a_file = requires(const name& file, tavbmp::image& picture,
                                tavbmp::header_fields& fields) {
    tavbmp::query(file, fields);
    tavbmp::load(file, picture);
    tavbmp::load(file, picture, pixel_layout::rgba);
    tavbmp::save(file, std::as_const(picture));
    tavbmp::save(file, picture.pixels, 1, 1, 4, pixel_layout::bgr, 72);
};
static_assert(names_a_file<char[6]> && names_a_file<const char*> && names_a_file<std::string> &&
              names_a_file<std::filesystem::path> && names_a_file<wchar_t[6]>);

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

}  // namespace
}  // namespace tavbmp::test

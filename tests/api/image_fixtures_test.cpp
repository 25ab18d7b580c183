// Built files for what the corpora leave out, each a row of a table: run-length
// codes at and past every edge, bit fields of every width, alpha where a file
// has it and nowhere else, OS/2 headers, short palettes and indices past
// them. Each is read through both forms in every layout.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "support/image_calls.h"
#include "support/image_samples.h"

namespace tavbmp::test {
namespace {

using rgba = std::array<std::uint8_t, 4>;

// Entry k of distinct_palette.
rgba entry(int k) {
    // Red is k itself, so entries 0 to 255 all differ. Blue wraps modulo 256 once k passes 36:
    // entry 3 is (3, 252, 22), entry 255 is (255, 0, 250). Each value has to agree with the
    // palette that distinct_palette writes, since the expected images are built from here and the
    // files from there.
    return {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
            static_cast<std::uint8_t>(7 * k + 1), 255};
}

// The same colour as a 24-bit RLE code stores it.
bytes bgr(std::initializer_list<int> entries) {
    bytes out;
    for (const int k : entries) {
        const rgba colour = entry(k);
        // Blue goes first and alpha is left out, so entry 1, which is (1, 254, 8, 255), becomes
        // the bytes 8, 254, 1.
        out.insert(out.end(), {colour[2], colour[1], colour[0]});
    }
    return out;
}

// Expected images drawn top row first: a hex digit is that palette entry,
// 'k' black (an index past the palette), '.' a pixel the file leaves
// undefined (zero bytes: black, and transparent in BGRA and RGBA).
bytes drawn(const std::vector<std::string>& rows) {
    bytes out;
    for (const std::string& row : rows) {
        for (const char c : row) {
            // 'k' and '.' differ only in alpha, so only the layouts that carry alpha can tell a
            // black pixel from an undefined one. Both have to be picked out before std::stoi,
            // which throws on a character that is no hex digit.
            const rgba pixel = c == '.'   ? rgba{0, 0, 0, 0}
                               : c == 'k' ? rgba{0, 0, 0, 255}
                                          : entry(std::stoi(std::string(1, c), nullptr, 16));
            out.insert(out.end(), pixel.begin(), pixel.end());
        }
    }
    return out;
}

// For expected colours that are not palette entries. The pixels are laid end to end in the order
// given, which for check means the top row first.
bytes rgba_pixels(std::initializer_list<rgba> pixels) {
    bytes out;
    for (const rgba& pixel : pixels) {
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

// Holds what the table tests share. Each test builds files from its rows and passes every one to
// check, along with one RGBA image from which the expected bytes of all layouts are derived.
class ImageFixtures : public ::testing::Test {
protected:
    // The file through both forms in every layout: the status, the cells and,
    // where pixels are placed, `expected` in the layout; nothing written past
    // the image.
    void check(const std::string& name, const bytes& file, bmp_status status, std::int32_t width,
               std::int32_t height, const bytes& expected) {
        // Set up once per case and outside the loops, so every layout and both readers are given
        // the same input.
        const image_file held(dir, file);
        for (const std::int32_t layout : all_layouts) {
            // The capacity comes from the caller's size, not the file's header. A case with a
            // broken header therefore still passes a usable size: the file of width -2 is checked
            // with 2 by 1.
            const std::size_t capacity = bmp_image_size(width, height, layout, 0);
            for (const image_reader reader : both_image_readers) {
                const std::string what =
                    name + " in " + layout_name(layout) + " through " + name_of(reader);
                const image_call call = held.read(reader, {capacity, layout});
                EXPECT_EQ(call.status, status) << what;
                EXPECT_EQ(call.printed, "") << what;
                EXPECT_TRUE(call.last_error_kept) << what;
                // A refused file must leave the whole buffer as it was. The loop moves on before
                // the size and pixels are compared, so such cases can leave `expected` empty. A
                // cut file (BMP_ERR_READ) does not stop here: its size and the pixels that arrived
                // are still compared.
                if (status == BMP_ERR_FORMAT) {
                    EXPECT_EQ(call.buffer, untouched_buffer(capacity)) << what;
                    continue;
                }
                EXPECT_EQ(call.width, width) << what;
                EXPECT_EQ(call.height, height) << what;
                bytes want = rgba_to_layout(expected, layout);
                // The buffer is longer than the image. Filling the tail of `want` with buffer_fill
                // lets the one comparison below also catch a write past the last pixel.
                want.resize(call.buffer.size(), buffer_fill);
                EXPECT_EQ(call.buffer, want) << what;
            }
        }
    }

    // GoogleTest makes a new fixture object for each TEST_F, so the two tests that write files
    // here do not share a directory.
    scratch_dir dir;
};

// One run-length file and the image it should give. The codes are in file order, bottom row first
// when the height is positive, while `expected` is always drawn from the top, so the two usually
// run in opposite directions.
struct rle_case {
    const char* name;
    std::uint16_t depth;
    std::uint32_t compression;  // 1 RLE8, 2 RLE4, 4 OS/2's RLE24
    // A negative height means the rows are stored top-down; the size handed to check is its
    // absolute value.
    std::int32_t width, height;
    bytes codes;
    bmp_status status;
    std::vector<std::string> expected;
};

bytes rle_file(const rle_case& c) {
    bmp_builder b = image(c.width, c.height, c.depth);
    b.compression = c.compression;
    // Codes of 24-bit RLE carry their colours themselves, so that branch sets no palette; the
    // other two kinds store indices and need one.
    if (c.compression == 4) {
        b.header_size = 64;  // OS/2 2.x: compression 4 is 24-bit RLE there
    } else {
        // Sixteen entries at either depth. A 4-bit index always finds a colour, while an 8-bit
        // index from 16 up is past the palette and is drawn as 'k', as with 32, 200 and 255 below,
        // or 0x11 in the 4-bit file.
        b.colours_used = 16;
        b.palette = distinct_palette(16);
    }
    // No padding is added, unlike in fields_file and palette_file: a case about cut codes depends
    // on the data stopping at its last code byte.
    b.pixels = c.codes;
    return b.build();
}

// The status depends on where the codes stop. An end-of-bitmap, a delta past the top, or codes
// running out once the last row is filled all give 0, even with pixels left undefined. Codes that
// run out earlier give BMP_ERR_READ, and what was decoded up to then stays in place.
TEST_F(ImageFixtures, RunLengthCodes) {
    using namespace rle;
    // Starts with an end-of-line, so it closes whatever row a case was in and then fills the two
    // rows above with 3 and 4. A case using it shows that its odd first row does not disturb the
    // following ones.
    const bytes last_rows = codes({end_of_line(), run(4, {3}), end_of_line(), run(4, {4})});
    // To read a case, follow the position. In "a delta up", run(1, {1}) fills column 0 of the
    // bottom row and leaves the position at column 1; delta(2, 1) moves it to column 3 one row up,
    // where the next run puts 2, giving "...2" over "1...". Incomplete codes are written as raw
    // bytes: {0, 4, 5, 6} announces an absolute run of 4 indices but holds 2, hence "56..". In
    // RLE4 each run starts again at its high half: 0x12 five times gives 12121.
    const rle_case cases[] = {
        {"RLE8 runs, a row each",
         8,
         1,
         4,
         3,
         codes({run(4, {1}), end_of_line(), run(2, {2}), run(2, {3}), end_of_line(), run(4, {4}),
                end_of_bitmap()}),
         0,
         {"4444", "2233", "1111"}},
        {"RLE8 runs past the row's end are clipped, not carried to the next row",
         8,
         1,
         4,
         3,
         codes({run(6, {1}), run(2, {5}), end_of_line(), run(4, {2}), end_of_line(), run(9, {3}),
                end_of_bitmap()}),
         0,
         {"3333", "2222", "1111"}},
        {"RLE8 absolute runs clipped at the row's end, odd lengths padded",
         8,
         1,
         4,
         3,
         codes({absolute(5, {1, 2, 3, 4, 5}), end_of_line(), absolute(3, {6, 7, 8}), run(1, {9}),
                end_of_line(), absolute(7, {10, 10, 10, 10, 11, 11, 11}), end_of_bitmap()}),
         0,
         {"aaaa", "6789", "1234"}},
        {"RLE8 a delta up clears what it passes over",
         8,
         1,
         4,
         3,
         codes({run(1, {1}), delta(2, 1), run(1, {2}), end_of_bitmap()}),
         0,
         {"....", "...2", "1..."}},
        {"RLE8 a delta along the row",
         8,
         1,
         4,
         3,
         codes({run(1, {1}), delta(2, 0), run(1, {2}), last_rows, end_of_bitmap()}),
         0,
         {"4444", "3333", "1..2"}},
        {"RLE8 a delta past the row's end drops the pixels after it",
         8,
         1,
         4,
         3,
         codes({run(1, {1}), delta(10, 0), run(2, {2}), last_rows}),
         0,
         {"4444", "3333", "1..."}},
        {"RLE8 a delta past the top ends the image",
         8,
         1,
         4,
         3,
         codes({run(2, {1}), delta(0, 5), run(4, {2})}),
         0,
         {"....", "....", "11.."}},
        {"RLE8 end-of-line and end-of-bitmap leave the rest undefined",
         8,
         1,
         4,
         3,
         codes({run(2, {1}), end_of_line(), run(1, {2}), end_of_bitmap(), run(4, {3})}),
         0,
         {"....", "2...", "11.."}},
        {"RLE8 codes that end after the last pixel need no end-of-bitmap",
         8,
         1,
         4,
         3,
         codes({run(4, {1}), end_of_line(), run(4, {2}), end_of_line(), run(4, {3})}),
         0,
         {"3333", "2222", "1111"}},
        {"RLE8 codes that end after the last row's end-of-line",
         8,
         1,
         4,
         3,
         codes(
             {run(4, {1}), end_of_line(), run(4, {2}), end_of_line(), run(4, {3}), end_of_line()}),
         0,
         {"3333", "2222", "1111"}},
        {"RLE8 cut within a row",
         8,
         1,
         4,
         3,
         codes({run(4, {1}), end_of_line(), run(2, {2})}),
         BMP_ERR_READ,
         {"....", "22..", "1111"}},
        {"RLE8 cut within an absolute run: the pixels that arrived are placed",
         8,
         1,
         4,
         3,
         codes({run(4, {1}), end_of_line(), {0, 4, 5, 6}}),
         BMP_ERR_READ,
         {"....", "56..", "1111"}},
        {"RLE8 cut after a run's count",
         8,
         1,
         4,
         3,
         codes({run(4, {1}), {3}}),
         BMP_ERR_READ,
         {"....", "....", "1111"}},
        {"RLE8 cut within a delta",
         8,
         1,
         4,
         3,
         codes({run(1, {1}), {0, 2, 1}}),
         BMP_ERR_READ,
         {"....", "....", "1..."}},
        {"RLE8 with no codes at all", 8, 1, 4, 3, {}, BMP_ERR_READ, {"....", "....", "...."}},
        {"RLE8 top-down: the first row coded is the top row",
         8,
         1,
         4,
         -3,
         codes({run(4, {1}), end_of_line(), run(4, {2}), end_of_line(), run(4, {3}),
                end_of_bitmap()}),
         0,
         {"1111", "2222", "3333"}},
        {"RLE8 top-down, cut",
         8,
         1,
         4,
         -3,
         codes({run(4, {1}), end_of_line(), run(1, {2})}),
         BMP_ERR_READ,
         {"1111", "2...", "...."}},
        {"RLE8 indices past the palette are black",
         8,
         1,
         4,
         1,
         codes({run(2, {32}), absolute(3, {255, 1, 200})}),
         0,
         {"kkk1"}},
        {"RLE4 runs alternate their two indices",
         4,
         2,
         5,
         2,
         codes({run(5, {0x12}), end_of_line(), run(4, {0x34}), run(1, {0x5F}), end_of_bitmap()}),
         0,
         {"34345", "12121"}},
        {"RLE4 absolute runs of odd length, padded to whole words",
         4,
         2,
         5,
         2,
         codes({absolute(3, {0x12, 0x30}), absolute(3, {0x45, 0x60}), end_of_line(),
                absolute(5, {0x9A, 0xBC, 0xD0}), end_of_bitmap()}),
         0,
         {"9abcd", "12345"}},
        {"RLE4 runs past the row's end are clipped",
         4,
         2,
         5,
         2,
         codes({run(7, {0x12}), end_of_line(), absolute(7, {0x34, 0x56, 0x78, 0x90})}),
         0,
         {"34567", "12121"}},
        {"RLE4 cut within an absolute run",
         4,
         2,
         5,
         2,
         codes({run(5, {0x12}), end_of_line(), {0, 5, 0x34}}),
         BMP_ERR_READ,
         {"34...", "12121"}},
        {"RLE4 codes in an 8-bit file: indices of 4 bits",
         8,
         2,
         4,
         1,
         codes({run(4, {0x12})}),
         0,
         {"1212"}},
        {"RLE8 codes in a 4-bit file: indices of 8 bits",
         4,
         1,
         4,
         1,
         codes({run(2, {3}), run(2, {0x11})}),
         0,
         {"33kk"}},
        {"RLE24 runs and absolute runs, odd lengths padded",
         24,
         4,
         3,
         2,
         codes({run(2, bgr({1})), run(1, bgr({5})), end_of_line(), absolute(3, bgr({2, 3, 4})),
                end_of_bitmap()}),
         0,
         {"234", "115"}},
        {"RLE24 clipped runs and a delta",
         24,
         4,
         3,
         2,
         codes({absolute(4, bgr({1, 2, 3, 4})), end_of_line(), delta(1, 0), run(5, bgr({6}))}),
         0,
         {".66", "123"}},
        {"RLE24 cut within a run's colour",
         24,
         4,
         3,
         2,
         codes({run(3, bgr({1})), end_of_line(), {2, 9, 9}}),
         BMP_ERR_READ,
         {"...", "111"}},
    };
    for (const auto& c : cases) {
        // The reader is expected to report a top-down file's height as positive, so -3 is compared
        // as 3, and the capacity is computed from 3 as well.
        check(c.name, rle_file(c), c.status, c.width, std::abs(c.height), drawn(c.expected));
    }
}

// A finished file with its expected result. Where the status is BMP_ERR_FORMAT, the width and
// height only size the buffer, and `expected` stays empty.
struct pixel_case {
    const char* name;
    bytes file;
    bmp_status status;
    std::int32_t width, height;
    bytes expected;  // RGBA, top row first
};

// Low byte first, as BMP stores its numbers whatever machine runs the test: 0x7C01 becomes 01 7C.
bytes words16(std::initializer_list<std::uint16_t> words) {
    bytes out;
    for (const std::uint16_t w : words) {
        out.insert(out.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
    }
    return out;
}

// Low byte first again: 0x80000000 becomes 00 00 00 80.
bytes words32(std::initializer_list<std::uint32_t> words) {
    bytes out;
    for (const std::uint32_t w : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(w >> shift));
        }
    }
    return out;
}

// One row of pixels (padded as stored) in a file of this depth, compression,
// header and masks.
bytes fields_file(std::uint16_t depth, std::uint32_t compression, std::uint32_t header_size,
                  std::vector<std::uint32_t> masks, bytes row, std::int32_t width) {
    bmp_builder b = image(width, 1, depth);
    b.compression = compression;
    b.header_size = header_size;
    b.masks = std::move(masks);
    // BMP rows take up a multiple of four bytes. One 16-bit pixel grows from 2 bytes to 4, while
    // the 12 bytes of three 32-bit pixels stay as they are.
    row.resize((row.size() + 3) / 4 * 4, 0);
    b.pixels = std::move(row);
    return b.build();
}

// In the order red, green, blue, alpha. The pixel is a little-endian word, so these masks describe
// bytes stored as blue, green, red, alpha: 1, 2, 3, 0 is the word 0x00030201, whose red is 3.
constexpr std::uint32_t bgra_masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
const std::vector<std::uint32_t> standard_masks(bgra_masks, bgra_masks + 4);
// Alpha is last in the array, so stopping one short leaves just the three colours, for headers
// that have no alpha mask.
const std::vector<std::uint32_t> colour_masks(bgra_masks, bgra_masks + 3);

// A field of n bits is expected to scale to value * 255 / (2^n - 1), rounded to the nearest. With
// 5 bits, 16 gives 131.6 and so 132; with 10 bits, 2 gives 0.499 and so 0, while 3 gives 0.748 and
// so 1. For the 32-bit field, 0x7FFFFFFF and 0x80000000 lie on either side of 127.5, and the
// product with 255 no longer fits in 32 bits.
TEST_F(ImageFixtures, BitFieldsAndAlpha) {
    // The fourth bytes 0, 128 and 255 show whether alpha was used: ignored, all three pixels are
    // opaque; used, each gets a different alpha. The header cases below all share this row, so
    // only their headers and masks decide the result.
    const bytes bgrx = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255};
    // Expected when the fourth byte must not count: without compression, even if a 124-byte header
    // holds an alpha mask, and for bit fields with only three masks.
    const bytes opaque = rgba_pixels({{3, 2, 1, 255}, {6, 5, 4, 255}, {9, 8, 7, 255}});
    // Expected when compression 3 comes with a 56-byte or 124-byte header holding an alpha mask,
    // or compression 6 with a 40-byte one. The pixel with alpha 0 keeps its colour.
    const bytes with_alpha = rgba_pixels({{3, 2, 1, 0}, {6, 5, 4, 128}, {9, 8, 7, 255}});
    // The accepted cases come first, then those refused for their masks or depth. Among the masks,
    // 0xF800 and 0x0FE0 share bit 11, 0x0015 is 10101 in binary and so has gaps, and 0x1F800 needs
    // 17 bits. The two depth cases have masks that fit their pixels, so the depth alone is at
    // fault. bytes(12, 1) is twelve bytes of value 1; with braces it would be the two bytes 12 and
    // 1.
    const pixel_case cases[] = {
        {"16-bit without masks is 5-5-5, its top bit unused",
         fields_file(16, 0, 40, {}, words16({0x7FFF, 0x8000, 0x0010, 0x7C01}), 4), 0, 4, 1,
         rgba_pixels({{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 132, 255}, {255, 0, 8, 255}})},
        {"5-6-5 bit fields after a 40-byte header",
         fields_file(16, 3, 40, {0xF800, 0x07E0, 0x001F}, words16({0xF800, 0x0020, 0x0400, 0x001F}),
                     4),
         0, 4, 1,
         rgba_pixels({{255, 0, 0, 255}, {0, 4, 0, 255}, {0, 130, 0, 255}, {0, 0, 255, 255}})},
        {"1-5-5-5 with its alpha bit (56-byte header): transparent keeps its colour",
         fields_file(16, 3, 56, {0x7C00, 0x03E0, 0x001F, 0x8000}, words16({0xFC00, 0x03E0}), 2), 0,
         2, 1, rgba_pixels({{255, 0, 0, 255}, {0, 255, 0, 0}})},
        {"4-4-4-4 (108-byte header)",
         fields_file(16, 3, 108, {0x0F00, 0x00F0, 0x000F, 0xF000}, words16({0x1234}), 1), 0, 1, 1,
         rgba_pixels({{34, 51, 68, 17}})},
        {"10-10-10-2 with alpha, fields past 8 bits rounded",
         fields_file(32, 3, 56, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                     words32({1u << 30 | 512u << 20 | 1u << 10 | 1023u,
                              2u << 30 | 3u << 20 | 2u << 10, 0xFFFFFFFF}),
                     3),
         0, 3, 1, rgba_pixels({{128, 0, 255, 85}, {1, 0, 0, 170}, {255, 255, 255, 255}})},
        {"a 16-bit field and a zero mask",
         fields_file(32, 3, 40, {0xFFFF0000, 0x0000FF00, 0},
                     words32({257u << 16 | 0xFF00, 0x8080u << 16 | 0x8000, 128u << 16 | 0x100,
                              129u << 16 | 0xFF}),
                     4),
         0, 4, 1,
         rgba_pixels({{1, 255, 0, 255}, {128, 128, 0, 255}, {0, 1, 0, 255}, {1, 0, 0, 255}})},
        {"a field of all 32 bits, rounded at its middle",
         fields_file(32, 3, 40, {0xFFFFFFFF, 0, 0}, words32({0xFFFFFFFF, 0x80000000, 0x7FFFFFFF}),
                     3),
         0, 3, 1, rgba_pixels({{255, 0, 0, 255}, {128, 0, 0, 255}, {127, 0, 0, 255}})},
        {"32-bit without masks: the fourth byte is not alpha", fields_file(32, 0, 40, {}, bgrx, 3),
         0, 3, 1, opaque},
        {"32-bit without compression ignores a 124-byte header's alpha mask",
         fields_file(32, 0, 124, standard_masks, bgrx, 3), 0, 3, 1, opaque},
        {"bit fields after a 40-byte header hold no alpha",
         fields_file(32, 3, 40, colour_masks, bgrx, 3), 0, 3, 1, opaque},
        {"a 52-byte header holds no alpha mask", fields_file(32, 3, 52, colour_masks, bgrx, 3), 0,
         3, 1, opaque},
        {"a 56-byte header with an alpha mask", fields_file(32, 3, 56, standard_masks, bgrx, 3), 0,
         3, 1, with_alpha},
        {"a 124-byte header with an alpha mask", fields_file(32, 3, 124, standard_masks, bgrx, 3),
         0, 3, 1, with_alpha},
        {"alpha bit fields after a 40-byte header", fields_file(32, 6, 40, standard_masks, bgrx, 3),
         0, 3, 1, with_alpha},
        {"masks that overlap",
         fields_file(16, 3, 40, {0xF800, 0x0FE0, 0x001F}, words16({0}), 1),
         BMP_ERR_FORMAT,
         1,
         1,
         {}},
        {"a mask that is not one run of bits",
         fields_file(16, 3, 40, {0xF800, 0x07E0, 0x0015}, words16({0}), 1),
         BMP_ERR_FORMAT,
         1,
         1,
         {}},
        {"a mask past the pixel's 16 bits",
         fields_file(16, 3, 40, {0x1F800, 0x07E0, 0x001F}, words16({0}), 1),
         BMP_ERR_FORMAT,
         1,
         1,
         {}},
        {"an alpha mask over the red one",
         fields_file(32, 3, 56, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x80FF0000}, bgrx, 3),
         BMP_ERR_FORMAT,
         3,
         1,
         {}},
        {"bit fields at 24 bits",
         fields_file(24, 3, 40, colour_masks, bytes(12, 1), 4),
         BMP_ERR_FORMAT,
         4,
         1,
         {}},
        {"bit fields at 8 bits",
         fields_file(8, 3, 40, {0xE0, 0x1C, 0x03}, bytes(4, 1), 4),
         BMP_ERR_FORMAT,
         4,
         1,
         {}},
    };
    for (const auto& c : cases) {
        check(c.name, c.file, c.status, c.width, c.height, c.expected);
    }
}

// A palette image of one row of `indices` (packed at `depth`).
bytes palette_file(bmp_builder b, const bytes& packed_row) {
    // The builder was passed by value, so filling in the row leaves the caller's copy alone.
    b.pixels = packed_row;
    // Pads to a multiple of four bytes, so a case lists only the bytes that hold its pixels:
    // {0x01, 0x23} is stored as 01 23 00 00.
    b.pixels.resize((b.pixels.size() + 3) / 4 * 4, 0);
    return b.build();
}

// The entries written and the count the header claims are separate arguments, so a file can
// promise more colours than it holds.
bmp_builder with_palette(std::int32_t width, std::uint16_t depth, int entries,
                         std::uint32_t colours_used) {
    bmp_builder b = image(width, 1, depth);
    b.palette = distinct_palette(entries);
    b.colours_used = colours_used;
    return b;
}

// OS/2 1.x: 3-byte entries, the full table unless the pixel offset leaves
// room for fewer.
bmp_builder os2_image(std::int32_t width, std::uint16_t depth, int entries) {
    bmp_builder b = image(width, 1, depth);
    // The OS/2 1.x header has no field for the number of colours, so none is set here and
    // `entries` shows only in the palette's length.
    b.os2_core = true;
    const bytes four_byte = distinct_palette(entries);
    for (int k = 0; k < entries; ++k) {
        // Entry k starts at byte 4 * k, and its fourth byte is left out: for k = 1 bytes 4 to 6
        // are copied and byte 7 is skipped.
        b.palette.insert(b.palette.end(), four_byte.begin() + 4 * k, four_byte.begin() + 4 * k + 3);
    }
    return b;
}

// Most builders start as a valid image and have one or two fields changed, so a wrong result
// points to that change. Fields are set before the table, because build and palette_file work from
// the values a builder has when they are called.
TEST_F(ImageFixtures, PalettesAndHeaders) {
    // Three entries where 4 bits can address sixteen. The row 0x01, 0x23 holds the indices 0, 1, 2
    // and 3, and the last finds no entry, hence "012k".
    bmp_builder os2_short = os2_image(4, 4, 3);
    bmp_builder os2_24 = image(2, 1, 24);
    os2_24.os2_core = true;
    // Two pixels of blue, green, red, then two zero bytes that bring the 6-byte row up to 8.
    os2_24.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    bmp_builder os2_v2 = with_palette(3, 8, 4, 4);
    os2_v2.header_size = 16;
    // An 8-bit index reaches only the first 256 entries, 1024 bytes of a palette that takes 1200.
    // Index 255 checks the last entry that can be reached.
    bmp_builder long_palette = with_palette(2, 8, 300, 300);
    bmp_builder gap = with_palette(2, 8, 4, 4);
    // Seven bytes of 0xEE. That index is past the four-entry palette, so a row wrongly read from
    // the gap would come out black instead of "31".
    gap.gap = bytes(7, 0xEE);
    // 54 is the 14-byte file header plus a 40-byte info header, exactly where the palette begins.
    // Taken literally, it would make palette bytes serve as pixels.
    bmp_builder offset_at_palette = with_palette(2, 8, 4, 4);
    offset_at_palette.pixel_offset = 54;  // as careless writers leave it
    // The header claims 4 entries, but the rows begin 8 bytes into the palette, after two entries
    // of 4 bytes. Index 1 is found, while index 3 is within the claimed count but not in the file,
    // hence "1k".
    bmp_builder offset_inside_palette = with_palette(2, 8, 2, 4);
    offset_inside_palette.pixel_offset = 54 + 8;  // room for 2 of the 4 entries
    bmp_builder huffman = with_palette(8, 1, 2, 2);
    huffman.header_size = 64;
    // With a 64-byte OS/2 header, 3 means Huffman coding, while the same number in the bit-field
    // cases means masks. The header size has to be considered before the compression.
    huffman.compression = 3;
    bmp_builder jpeg = image(2, 1, 24);
    jpeg.header_size = 124;
    // The same number stands for 24-bit RLE under the 64-byte header that rle_file sets; under
    // this 124-byte one it is JPEG and must be refused.
    jpeg.compression = 4;
    // Copied once the 124-byte header is set, so only the compression is left to change.
    bmp_builder png = jpeg;
    png.compression = 5;
    bmp_builder rle_at_1 = with_palette(8, 1, 2, 2);
    // RLE8 is accepted at depths 8 and 4 in RunLengthCodes; depth 1 is where it must be refused.
    rle_at_1.compression = 1;
    bmp_builder rle24_at_8 = with_palette(2, 8, 4, 4);
    // The 64-byte header makes compression 4 a valid 24-bit RLE, which leaves the depth of 8 as
    // the reason to refuse the file.
    rle24_at_8.header_size = 64;
    rle24_at_8.compression = 4;
    bmp_builder header_11 = image(2, 1, 24);
    // One byte less than the 12-byte OS/2 1.x header, the smallest BMP header.
    header_11.header_size = 11;
    // Packed rows are read from the high bits down: at 2 bits, 0x1B is 0, 1, 2, 3 and the top of
    // 0xC0 is 3, giving "01233"; at 1 bit, 0xA5 and 0x40 give 10100101 and then 01. The height of
    // -2^31 is there because its absolute value does not fit in 32 bits, so it cannot be turned
    // into a row count by negation.
    const pixel_case cases[] = {
        {"OS/2 1.x: 3-byte entries, fewer than the depth holds, the rest black",
         palette_file(os2_short, {0x01, 0x23}), 0, 4, 1, drawn({"012k"})},
        {"OS/2 1.x full table", palette_file(os2_image(3, 4, 16), {0xF1, 0xA0}), 0, 3, 1,
         drawn({"f1a"})},
        {"OS/2 1.x 24-bit", os2_24.build(), 0, 2, 1, rgba_pixels({{3, 2, 1, 255}, {6, 5, 4, 255}})},
        {"OS/2 2.x 16-byte header, 4-byte entries", palette_file(os2_v2, {3, 0, 2}), 0, 3, 1,
         drawn({"302"})},
        {"2-bit", palette_file(with_palette(5, 2, 4, 4), {0x1B, 0xC0}), 0, 5, 1, drawn({"01233"})},
        {"1-bit", palette_file(with_palette(10, 1, 2, 2), {0xA5, 0x40}), 0, 10, 1,
         drawn({"1010010101"})},
        {"a palette shorter than the depth: missing entries black",
         palette_file(with_palette(4, 8, 2, 2), {0, 1, 2, 255}), 0, 4, 1, drawn({"01kk"})},
        {"4-bit indices past a 3-entry palette",
         palette_file(with_palette(4, 4, 3, 3), {0x21, 0x3F}), 0, 4, 1, drawn({"21kk"})},
        {"more than 256 palette entries", palette_file(long_palette, {255, 12}), 0, 2, 1,
         rgba_pixels({entry(255), entry(12)})},
        {"a gap before the rows", palette_file(gap, {3, 1}), 0, 2, 1, drawn({"31"})},
        {"a pixel offset at the palette's start is ignored: the rows follow the palette",
         palette_file(offset_at_palette, {3, 1}), 0, 2, 1, drawn({"31"})},
        {"a pixel offset inside the palette: the entries before it, the rows there",
         palette_file(offset_inside_palette, {1, 3}), 0, 2, 1, drawn({"1k"})},
        {"OS/2 2.x Huffman coding", palette_file(huffman, {0xFF}), BMP_ERR_FORMAT, 8, 1, {}},
        {"embedded JPEG", jpeg.build(), BMP_ERR_FORMAT, 2, 1, {}},
        {"embedded PNG", png.build(), BMP_ERR_FORMAT, 2, 1, {}},
        {"RLE8 at depth 1", palette_file(rle_at_1, {8, 1}), BMP_ERR_FORMAT, 8, 1, {}},
        {"24-bit RLE at depth 8", palette_file(rle24_at_8, {2, 1}), BMP_ERR_FORMAT, 2, 1, {}},
        {"an 11-byte header", header_11.build(), BMP_ERR_FORMAT, 2, 1, {}},
        {"depth 64", image(2, 1, 64).build(), BMP_ERR_FORMAT, 2, 1, {}},
        {"depth 0", image(2, 1, 0).build(), BMP_ERR_FORMAT, 2, 1, {}},
        {"a negative width", image(-2, 1, 24).build(), BMP_ERR_FORMAT, 2, 1, {}},
        {"a height of -2^31",
         image(2, std::numeric_limits<std::int32_t>::min(), 24).build(),
         BMP_ERR_FORMAT,
         2,
         1,
         {}},
    };
    for (const auto& c : cases) {
        // The heights in this table are what the reader should report, or just a size for the
        // buffer if it refuses the file, so none needs std::abs as in RunLengthCodes.
        check(c.name, c.file, c.status, c.width, c.height, c.expected);
    }
}

}  // namespace
}  // namespace tavbmp::test

/*
 * Checks read_BMP_file, the reader that takes no capacity, against a table of BMP files built in
 * memory and written to a scratch folder. Helpers build the file bytes, load_cases pairs them with
 * the status, printed text, cells and buffer they must give, and one test loop runs each case. A
 * second test covers names that cannot be opened. Buffers and cells start with known marker
 * values, so a stray write shows up as well as a missing one.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

// Messages are compared with the whole captured output, so the spacing, the dots and the newline
// all count, and a message printed twice would fail.
constexpr char open_failed[] = "ERROR: CreateFile () failed..\n";
constexpr char read_failed[] = "ERROR: ReadFile () failed..\n";
constexpr char not_bmp[] = "ERROR: NOT BMP file\n";
constexpr std::uint8_t fill = 0xAA;     // what the caller's buffer held before the call
constexpr std::size_t guard_bytes = 16;  // must never be written
// No case has -7 as a width or height, though some have -2 or -3, so a cell still holding it was
// not stored to.
constexpr std::int32_t unset = -7;

// The default size is for cases in which nothing may be written, so it need not match the image.
// Cases that fail partway give their real buffer size instead.
bytes untouched(std::size_t size = 16) { return bytes(size, fill); }

// 1-bit, width 10, two rows: bottom 0xF0 0x40, top 0x0F 0x80.
bytes mono_file(bytes palette, std::optional<std::uint32_t> pixel_offset = {}) {
    // Ten 1-bit pixels take 2 bytes, stored in rows of 4. With two palette entries the rows begin
    // at 54 + 8 = 62, the figure the cut case counts from.
    bmp_builder b = image(10, 2, 1);
    b.palette = std::move(palette);
    b.pixel_offset = pixel_offset;
    b.pixels = padded_rows({{0xF0, 0x40}, {0x0F, 0x80}}, 4);
    return b.build();
}
// The file stores the bottom row first, the buffer holds the top row first, and each row keeps
// only its 2 used bytes. The complement covers whole bytes, including the six bits past width 10:
// the top row 0x0F 0x80 becomes 0xF0 0x7F.
const bytes mono_inverted = {0xF0, 0x7F, 0x0F, 0xBF};
const bytes mono_copied = {0x0F, 0x80, 0xF0, 0x40};

// 8-bit, width 2, one row with the indices given, through the palette given.
bytes indexed_file(std::uint32_t colours_used, bytes palette, bytes indices, bmp_builder b = image(2, 1, 8)) {
    // The count in the header is set apart from the palette bytes, so a case can make them
    // disagree, as with a count of 0 and two entries. Other fields of the builder passed in, such
    // as a gap or header size, are kept.
    b.colours_used = colours_used;
    b.palette = std::move(palette);
    b.pixels = padded_rows({indices}, 4);
    return b.build();
}

// A palette of `count` entries, entry k = (k & 0xFF, k >> 8, 7).
bytes numbered_palette(int count) {
    bytes out;
    for (int k = 0; k < count; ++k) {
        // The second byte tells entry 256, (0, 1, 7), from entry 0, (0, 0, 7), so a table that
        // wrapped past 256 entries would be noticed.
        out.insert(out.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 7, 0});
    }
    return out;
}

// 24-bit, width 3, two rows of 12 bytes whose padding bytes are not zero.
const bytes rgb_rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xE1, 0xE2, 0xE3,
                        11, 12, 13, 14, 15, 16, 17, 18, 19, 0xF1, 0xF2, 0xF3};
// The builder's header may claim another depth, height or width; the 24 bytes of rows stay the
// same. Cases refused or skipped on their header alone rely on this.
bytes rgb_file(bmp_builder b = image(3, 2, 24)) {
    b.pixels = rgb_rows;
    return b.build();
}
// The two rows change places, and each brings its own padding bytes along, unlike palette images,
// whose padding in the buffer stays untouched.
const bytes rgb_loaded = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0xF1, 0xF2, 0xF3,
                          1,  2,  3,  4,  5,  6,  7,  8,  9,  0xE1, 0xE2, 0xE3};

// Which of the caller's pointers a case passes as null.
enum class null_argument { none, pixels, width, height };

// What one call is given and what it must leave behind. A null pointer is passed only for the
// argument named last; the buffer and cells are still checked then, and must keep their markers
// where the call had no access to them.
struct load_case {
    const char* name;
    bytes file;
    bmp_status status;
    std::string message;
    std::int32_t width, height;  // the cells afterwards
    bytes buffer;                // the caller's buffer afterwards: its size is what the caller gave
    null_argument null = null_argument::none;
};

// A file that ends inside its headers gives -3 with the cells unset; one that ends in the palette,
// gap or rows gives -2 with the cells set. Headers that are read but refused for their values give
// -3 with the cells set and print nothing.
std::vector<load_case> load_cases() {
    const bytes black_white = palette_of({{0, 0, 0}, {255, 255, 255}});
    const bytes two_colours = palette_of({{10, 20, 30}, {40, 50, 60}});
    return {
        {"24-bit rows land whole, padding included", rgb_file(), 0, "", 3, 2, rgb_loaded},
        {"1-bit black first is complemented", mono_file(black_white), 0, "", 10, 2, mono_inverted},
        {"1-bit white first is copied", mono_file(palette_of({{255, 255, 255}, {0, 0, 0}})), 0, "", 10, 2,
         mono_copied},
        {"1-bit red first is complemented: only blue counts", mono_file(palette_of({{0, 0, 255}, {255, 255, 255}})),
         0, "", 10, 2, mono_inverted},
        {"1-bit with a one-entry palette", mono_file(palette_of({{255, 255, 255}}), 58), 0, "", 10, 2, mono_copied},
        {"4-bit full table, high nibble first, padding untouched",
         [] {
             // The nibbles are 1, 2, 3 and F; width 3 leaves the F unused. Three pixels make 9
             // bytes in a row of 12, so the last 3 keep the fill.
             bmp_builder b = image(3, 1, 4);
             b.palette = numbered_palette(16);
             b.pixels = padded_rows({{0x12, 0x3F}}, 4);
             return b.build();
         }(),
         0, "", 3, 1, {1, 0, 7, 2, 0, 7, 3, 0, 7, fill, fill, fill}},
        {"4-bit five entries, rows right after them (offset 0)",
         [] {
             // With offset 0 the rows are found from the palette's length: five entries end at 54
             // + 20 = 74. Assuming a full table of 16 would look for them at 118, past the end of
             // the file.
             bmp_builder b = image(2, 1, 4);
             b.colours_used = 5;
             b.palette = numbered_palette(5);
             b.pixel_offset = 0;
             b.pixels = padded_rows({{0x40}}, 4);
             return b.build();
         }(),
         0, "", 2, 1, {4, 0, 7, 0, 0, 7, fill, fill}},
        {"8-bit index past the palette is black", indexed_file(2, two_colours, {1, 200}), 0, "", 2, 1,
         {40, 50, 60, 0, 0, 0, fill, fill}},
        {"8-bit 300 entries: the first 256 are used", indexed_file(300, numbered_palette(300), {255, 0}), 0, "", 2,
         1, {255, 0, 7, 0, 0, 7, fill, fill}},
        {"8-bit 300 entries with offset 0",
         [] {
             // All 300 entries must be passed over to reach the rows, at 54 + 1200 = 1254,
             // although only 256 can be used.
             bmp_builder b = image(2, 1, 8);
             b.pixel_offset = 0;
             return indexed_file(300, numbered_palette(300), {255, 1}, b);
         }(),
         0, "", 2, 1, {255, 0, 7, 1, 0, 7, fill, fill}},
        {"8-bit 124-byte header",
         [&] {
             bmp_builder b = image(2, 1, 8);
             b.header_size = 124;
             return indexed_file(2, two_colours, {1, 0}, b);
         }(),
         0, "", 2, 1, {40, 50, 60, 10, 20, 30, fill, fill}},
        {"8-bit gap before the pixels",
         [&] {
             // If the gap were not skipped, the indices would be 0xEE, past the two entries, and
             // both pixels would come out black.
             bmp_builder b = image(2, 1, 8);
             b.gap = bytes(10, 0xEE);
             return indexed_file(2, two_colours, {0, 1}, b);
         }(),
         0, "", 2, 1, {10, 20, 30, 40, 50, 60, fill, fill}},
        {"8-bit short palette: missing entries are black",
         [&] { return indexed_file(0, two_colours, {1, 5}); }(), 0, "", 2, 1, {40, 50, 60, 0, 0, 0, fill, fill}},
        {"24-bit carrying a palette",
         [] {
             // The 8 palette bytes have no use at this depth but still precede the rows; taken for
             // pixels, they would show as 0x77.
             bmp_builder b = image(3, 2, 24);
             b.colours_used = 2;
             b.palette = bytes(8, 0x77);
             return rgb_file(b);
         }(),
         0, "", 3, 2, rgb_loaded},
        {"16-bit is not loaded", rgb_file(image(3, 2, 16)), 0, "", 3, 2, untouched()},
        {"top-down is not loaded", rgb_file(image(3, -2, 24)), 0, "", 3, -2, untouched()},
        {"height 0", image(3, 0, 24).build(), 0, "", 3, 0, untouched()},
        {"width 0 of any height returns at once", image(0, 0x7FFFFFFF, 24).build(), 0, "", 0, 0x7FFFFFFF,
         untouched()},
        {"width 0 reads not even the palette", image(0, 5, 8).build(), 0, "", 0, 5, untouched()},
        {"height 0 still reads the palette", image(2, 0, 8).build(), -2, read_failed, 2, 0, untouched()},
        {"run-length encoded", [] { bmp_builder b = image(3, 2, 8); b.compression = 1; return rgb_file(b); }(), -3,
         "", 3, 2, untouched()},
        {"12-byte header", [] { bmp_builder b = image(3, 2, 24); b.header_size = 12; return rgb_file(b); }(), -3, "",
         unset, unset, untouched()},
        {"negative width", rgb_file(image(-3, 2, 24)), -3, "", -3, 2, untouched()},
        {"row larger than 2 GiB", rgb_file(image(0x7FFFFFFF, 1, 24)), -3, "", 0x7FFFFFFF, 1, untouched()},
        {"24-bit buffer larger than 2 GiB", rgb_file(image(1000, 1000000, 24)), -3, "", 1000, 1000000, untouched()},
        {"1-bit buffer of exactly 2 GiB",
         [&] {
             // A row takes 2^28 bytes, and eight of them make exactly 2^31, one more than a signed
             // 32-bit size can hold. This pins the limit itself, where the case before it, at
             // 3,000,000,000 bytes, is well past it.
             bmp_builder b = image(0x7FFFFFFF, 8, 1);
             b.palette = black_white;
             return b.build();
         }(),
         -3, "", 0x7FFFFFFF, 8, untouched()},
        {"signature MB", [] { bmp_builder b = image(3, 2, 24); b.signature[0] = 'M'; b.signature[1] = 'B';
             return rgb_file(b); }(), -3, not_bmp, unset, unset, untouched()},
        {"file header cut", truncated(rgb_file(), 10), -3, read_failed, unset, unset, untouched()},
        {"information header cut", truncated(rgb_file(), 40), -3, read_failed, unset, unset, untouched()},
        {"palette cut", truncated(indexed_file(2, two_colours, {0, 1}), 58), -2, read_failed, 2, 1,
         untouched(8)},
        {"gap cut", truncated([&] { bmp_builder b = image(2, 1, 8); b.gap = bytes(10, 0xEE);
             // The cut at 66 leaves the headers (54), the palette (8) and 4 of the gap's 10 bytes.
             return indexed_file(2, two_colours, {0, 1}, b); }(), 66), -2, read_failed, 2, 1, untouched(8)},
        {"24-bit rows cut: the rows read stay", truncated(rgb_file(), 54 + 12), -2, read_failed, 3, 2,
         [] { bytes b = untouched(12); b.insert(b.end(), rgb_rows.begin(), rgb_rows.begin() + 12); return b; }()},
        {"1-bit rows cut: the rows read stay", truncated(mono_file(black_white), 62 + 4), -2, read_failed, 10, 2,
         {fill, fill, 0x0F, 0xBF}},
        {"no buffer for 24-bit rows: cells set, nothing read", rgb_file(), -3, "", 3, 2, untouched(),
         null_argument::pixels},
        {"no buffer for 8-bit rows", indexed_file(2, two_colours, {0, 1}), -3, "", 2, 1, untouched(),
         null_argument::pixels},
        {"no buffer needed for a 16-bit file", rgb_file(image(3, 2, 16)), 0, "", 3, 2, untouched(),
         null_argument::pixels},
        {"no buffer needed for a top-down file", rgb_file(image(3, -2, 24)), 0, "", 3, -2, untouched(),
         null_argument::pixels},
        {"no buffer needed for height 0", indexed_file(2, two_colours, {}, image(2, 0, 8)), 0, "", 2, 0, untouched(),
         null_argument::pixels},
        {"no buffer needed for width 0", image(0, 5, 8).build(), 0, "", 0, 5, untouched(), null_argument::pixels},
        {"no width cell: refused before the file is read", rgb_file(), -3, "", unset, unset, untouched(),
         null_argument::width},
        {"no height cell: refused before the file is read", rgb_file(), -3, "", unset, unset, untouched(),
         null_argument::height},
        {"no width cell, not even a BMP: nothing printed",
         [] { bmp_builder b = image(3, 2, 24); b.signature[0] = 'M'; b.signature[1] = 'B';
             // The wrong signature would print a message if it were looked at, so the empty output
             // shows that the null cell is refused first.
             return rgb_file(b); }(), -3, "", unset, unset, untouched(), null_argument::width},
    };
}

class ReadBmpFile : public ::testing::Test {
protected:
    scratch_dir dir;
};

TEST_F(ReadBmpFile, LoadsOrRefusesEachCase) {
    for (const auto& c : load_cases()) {
        const std::string file = dir.write("case.bmp", c.file);
        // The guard lies past the size the case states, so an overrun of up to 16 bytes lands in
        // memory the test owns and fails the comparison.
        bytes buffer(c.buffer.size() + guard_bytes, fill);
        std::int32_t width = unset;
        std::int32_t height = unset;
        testing::internal::CaptureStdout();
        const bmp_status status =
            read_BMP_file(file.c_str(), c.null == null_argument::pixels ? nullptr : buffer.data(),
                          c.null == null_argument::width ? nullptr : &width,
                          c.null == null_argument::height ? nullptr : &height);
        // Capture ends here, before the other checks, so that their failure reports are not
        // swallowed with the reader's output.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        bytes expected = c.buffer;
        expected.resize(expected.size() + guard_bytes, fill);
        EXPECT_EQ(buffer, expected) << c.name;
    }
}

TEST_F(ReadBmpFile, FilesThatCannotBeOpenedPrintAndLeaveTheCells) {
    // Both strings are named because the loop below holds only pointers into them.
    const std::string missing = dir.path("missing.bmp");
    const std::string folder = dir.path("");
    // The cast gives the list a single element type; a bare nullptr would keep it from being
    // deduced.
    for (const char* file : {missing.c_str(), folder.c_str(), static_cast<const char*>(nullptr)}) {
        // A std::string cannot be made from a null pointer, so the unnamed case gets a label.
        const std::string name = file != nullptr ? file : "no name";
        std::uint8_t pixel = fill;
        std::int32_t width = unset;
        std::int32_t height = unset;
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_BMP_file(file, &pixel, &width, &height), -1) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), open_failed) << name;
        EXPECT_EQ(width, unset);
        EXPECT_EQ(height, unset);
        EXPECT_EQ(pixel, fill);
    }
}

}  // namespace
}  // namespace tavbmp::test

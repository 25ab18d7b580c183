// read_BMP_description and its memory form: every field of the headers and
// the palette as the file states them, for exactly the files the converting
// reader's header checks pass; and BMP_LAYOUT_INDEX over both corpora: the
// indices are the file's, the colours of read_BMP_image those of the
// palette, and a palette save of them gives them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "support/corpora.h"
#include "support/image_calls.h"
#include "support/last_error.h"

namespace tavbmp::test {
namespace {

// The values read as text from the high byte down. put32 stores the low byte first, so in the file
// this one appears as the bytes B, G, R, s.
constexpr std::uint32_t srgb = 0x73524742;      // 'sRGB'
constexpr std::uint32_t linked = 0x4C494E4B;    // 'LINK'
constexpr std::uint32_t embedded = 0x4D424544;  // 'MBED'

// Overwrites four bytes of an already built file, low byte first whatever the host's byte order:
// 3000 (0x0BB8) becomes B8 0B 00 00. The file never grows, so at + 3 must lie inside it.
void put32(bytes& file, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        file[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

// What a description should hold; fields left out are 0.
struct expected_description {
    // The cases fill this struct by position, so reordering the members changes what every case
    // means. The height is given without its sign; the sign goes into top_down.
    std::int32_t width, height, top_down, bits, compression, header_size;
    std::int32_t x_ppm, y_ppm;
    // The number of entries is not stated separately: difference() takes it as the size divided by
    // 4, so each entry needs its fourth byte here even when the file stores three.
    bytes palette;  // entries of 4 bytes, as described
    std::uint32_t masks[4];
    std::int32_t has_alpha;
    std::uint32_t colour_space = 0;
    std::uint32_t profile_offset = 0, profile_size = 0;
};

// A complete file in memory and what must be read from it; the same bytes are also written to disk
// to test the path form.
struct description_case {
    const char* name;
    bytes file;
    expected_description expected;
};

// An uncompressed image whose header states exactly as many colours as the palette holds, so a
// short palette is not mistaken for a full one of 2^depth entries.
bmp_builder palette_image(std::int32_t width, std::int32_t height, std::uint16_t depth,
                          const bytes& palette) {
    bmp_builder b = image(width, height, depth);
    b.palette = palette;
    b.colours_used = static_cast<std::uint32_t>(palette.size() / 4);
    // Rows are padded to 4 bytes and the height loses its sign: 3 x 2 at 8 bits is 24 bits a row,
    // hence 4 bytes, hence 8 in all. Callers that switch to a run-length code replace these
    // pixels.
    b.pixels = bytes(static_cast<std::size_t>((width * depth + 31) / 32 * 4 * std::abs(height)), 0);
    return b;
}

// A 124-byte header of a 32-bit image with the colour space and profile given.
bytes v5_file(std::uint32_t compression, std::vector<std::uint32_t> masks,
              std::uint32_t colour_space, std::uint32_t profile_data, std::uint32_t profile_size) {
    // Two rows of two 4-byte pixels, which is the 16 bytes of pixel data set below.
    bmp_builder b = image(2, 2, 32);
    b.header_size = 124;
    b.compression = compression;
    b.masks = std::move(masks);
    b.pixels = bytes(16, 0x80);
    bytes file = b.build();
    // Offsets count from the start of the file, so each is 14 bytes of file header plus the
    // field's place in the information header: 56 for the colour space, 112 for the profile's
    // offset and 116 for its size. They are patched in after build(), when the bytes exist.
    put32(file, 70, colour_space);
    put32(file, 126, profile_data);
    put32(file, 130, profile_size);
    return file;
}

std::vector<description_case> description_cases() {
    const bytes three = palette_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    std::vector<description_case> cases;
    {
        bmp_builder b = palette_image(3, 2, 8, three);
        // Differs from the 2835 expected horizontally, so a reader that swapped the two
        // resolutions, or copied one to both, would fail.
        b.y_pixels_per_metre = 1000;
        cases.push_back({"8 bits, 3 entries",
                         b.build(),
                         {3, 2, 0, 8, 0, 40, 2835, 1000, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}}});
    }
    {
        // The negative height must come back as height 2 with top_down 1.
        bmp_builder b = palette_image(3, -2, 1, palette_of({{0, 0, 0}, {255, 255, 255}}));
        b.palette[3] = 0x77;  // a reserved byte the description gives as 0
        cases.push_back({"1 bit, top-down",
                         b.build(),
                         {3, 2, 1, 1, 0, 40, 2835, 2835, {0, 0, 0, 0, 255, 255, 255, 0}}});
    }
    {
        // OS/2 1.x: 3-byte entries, all 16 of a 4-bit image, no resolution.
        bmp_builder b = image(2, 1, 4);
        b.os2_core = true;
        // Built beside the file's palette because the two differ in shape: the file gets 48 bytes
        // in 3-byte entries, the description must give 64, with a 0 closing each entry.
        bytes expected_palette;
        for (std::uint8_t i = 0; i < 16; ++i) {
            const std::uint8_t entry[] = {i, static_cast<std::uint8_t>(i + 1),
                                          static_cast<std::uint8_t>(i + 2)};
            b.palette.insert(b.palette.end(), entry, entry + 3);
            expected_palette.insert(expected_palette.end(), entry, entry + 3);
            expected_palette.push_back(0);
        }
        b.pixels = bytes(4, 0);
        cases.push_back(
            {"OS/2 1.x, 4 bits", b.build(), {2, 1, 0, 4, 0, 12, 0, 0, expected_palette}});
    }
    {
        // The file ends inside the third of four entries: two are supplied.
        bmp_builder b =
            palette_image(2, 2, 8, palette_of({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}));
        // The headers take 54 bytes, two whole entries 8, and 2 bytes of the third remain. The
        // header still claims four colours, so the expected count of 2 can come only from what the
        // file really holds.
        const bytes file = truncated(b.build(), 54 + 8 + 2);
        cases.push_back({"the palette cut short",
                         file,
                         {2, 2, 0, 8, 0, 40, 2835, 2835, {1, 1, 1, 0, 2, 2, 2, 0}}});
    }
    {
        bmp_builder b = palette_image(4, 1, 8, three);
        b.compression = 1;
        // Replaces the plain rows made by palette_image: one run of four pixels of index 1 covers
        // the whole 4 x 1 image.
        b.pixels = rle::codes({rle::run(4, {1}), rle::end_of_bitmap()});
        cases.push_back({"RLE8",
                         b.build(),
                         {4, 1, 0, 8, 1, 40, 2835, 2835, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}}});
    }
    {
        // The file stores no masks, yet the description must name the 5-5-5 layout that plain
        // 16-bit pixels have by definition.
        bmp_builder b = image(2, 1, 16);
        b.pixels = bytes(4, 0);
        cases.push_back({"16 bits, no masks",
                         b.build(),
                         {2, 1, 0, 16, 0, 40, 2835, 2835, {}, {0x7C00, 0x03E0, 0x001F, 0}, 0}});
    }
    {
        bmp_builder b = image(2, 1, 16);
        b.compression = 3;
        b.masks = {0xF800, 0x07E0, 0x001F};
        b.pixels = bytes(4, 0);
        cases.push_back({"16 bits, 5-6-5 masks after a 40-byte header",
                         b.build(),
                         {2, 1, 0, 16, 3, 40, 2835, 2835, {}, {0xF800, 0x07E0, 0x001F, 0}, 0}});
    }
    {
        bmp_builder b = image(2, 1, 24);
        b.header_size = 108;
        bytes file = b.build();
        // The 108-byte header keeps its colour space at the same place as the 124-byte one, 14 +
        // 56.
        put32(file, 70, srgb);
        cases.push_back(
            {"24 bits, a 108-byte header in sRGB",
             file,
             {2, 1, 0, 24, 0, 108, 2835, 2835, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0, srgb}});
    }
    // The same 124-byte header as the next case, but with compression 0. The alpha mask must then
    // be reported as 0 and has_alpha must stay 0, although the file holds 0xFF000000.
    cases.push_back({"32 bits, BI_RGB: the stored alpha mask is not used",
                     v5_file(0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, srgb, 0, 0),
                     {2, 2, 0, 32, 0, 124, 2835, 2835, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0, srgb}});
    // The stored profile offset counts from the information header and the description's from the
    // start of the file: 140 + 14 = 154. The file built here is far shorter than 154 + 3000 bytes,
    // so the case also shows that the profile's range is reported as stated, without being checked
    // against the file. Red and blue masks are swapped from the usual order, which a reader
    // returning fixed masks would miss.
    cases.push_back({"32 bits, bit fields with alpha, an embedded profile",
                     v5_file(3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, embedded, 140, 3000),
                     {2,
                      2,
                      0,
                      32,
                      3,
                      124,
                      2835,
                      2835,
                      {},
                      {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                      1,
                      embedded,
                      154,
                      3000}});
    // A linked profile is located in the same way, 200 + 14 = 214; here the 17 bytes are a name
    // rather than profile data.
    cases.push_back(
        {"a linked profile's name",
         v5_file(3, {0xFF0000, 0xFF00, 0xFF, 0}, linked, 200, 17),
         {2, 2, 0, 32, 3, 124, 2835, 2835, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0, linked, 214, 17}});
    // 0xFFFFFFF8 + 14 is 2^32 + 6, which would wrap to offset 6. Both offset and size must be 0
    // instead, while the colour space is still reported as stored.
    cases.push_back(
        {"a profile offset past 32 bits from the file's start: none",
         v5_file(3, {0xFF0000, 0xFF00, 0xFF, 0}, embedded, 0xFFFFFFF8, 17),
         {2, 2, 0, 32, 3, 124, 2835, 2835, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0, embedded}});
    // The offset and size are the ones that gave a profile above; only the colour space differs,
    // and it decides whether they count.
    cases.push_back({"profile fields of an sRGB image: no profile",
                     v5_file(3, {0xFF0000, 0xFF00, 0xFF, 0}, srgb, 140, 3000),
                     {2, 2, 0, 32, 3, 124, 2835, 2835, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0, srgb}});
    {
        // OS/2 2.x 24-bit RLE: compression 4 in a 64-byte header.
        bmp_builder b = image(2, 1, 24);
        // The header size gives compression 4 its meaning: with 64 bytes it is a run-length code,
        // while the refusal test below uses the same value in a 40-byte header and expects an
        // error.
        b.header_size = 64;
        b.compression = 4;
        b.pixels = rle::codes({rle::run(2, {1, 2, 3}), rle::end_of_bitmap()});
        cases.push_back({"OS/2 2.x, 24-bit RLE",
                         b.build(),
                         {2, 1, 0, 24, 4, 64, 2835, 2835, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0}});
    }
    return cases;
}

// Every byte starts as 0xA5, so a field the reader forgets to set shows up as a wrong value rather
// than a lucky 0. The size must be set before each call, since the reader refuses a record whose
// size does not match.
bmp_description filled_description() {
    bmp_description description;
    std::memset(&description, 0xA5, sizeof description);
    description.size = sizeof description;
    return description;
}

// Gives the first field that differs, in words fit for a test message, or an empty string when all
// agree.
std::string difference(const bmp_description& got, const expected_description& want) {
    // Must stay in step with names below: the index of a mismatch here picks its label there.
    const std::int32_t ints[][2] = {
        {got.width, want.width},
        {got.height, want.height},
        {got.top_down, want.top_down},
        {got.bits_per_pixel, want.bits},
        {got.compression, want.compression},
        {got.info_header_size, want.header_size},
        {got.x_pixels_per_metre, want.x_ppm},
        {got.y_pixels_per_metre, want.y_ppm},
        {got.palette_entries, static_cast<std::int32_t>(want.palette.size() / 4)},
        {got.has_alpha, want.has_alpha},
    };
    const char* names[] = {"width",  "height", "top_down", "bits_per_pixel", "compression",
                           "header", "x ppm",  "y ppm",    "entries",        "has_alpha"};
    for (std::size_t k = 0; k < std::size(ints); ++k) {
        if (ints[k][0] != ints[k][1]) {
            return std::string(names[k]) + " " + std::to_string(ints[k][0]) + ", not " +
                   std::to_string(ints[k][1]);
        }
    }
    bytes palette(&got.palette[0][0], &got.palette[0][0] + sizeof got.palette);
    bytes wanted_palette = want.palette;
    // The wanted palette is padded with zeros to the full array, so entries past the count must
    // have been cleared; left alone they would still hold 0xA5.
    wanted_palette.resize(sizeof got.palette, 0);
    if (palette != wanted_palette) {
        return "the palette";
    }
    for (int k = 0; k < 4; ++k) {
        if (got.masks[k] != want.masks[k]) {
            return "mask " + std::to_string(k);
        }
    }
    if (got.color_space != want.colour_space || got.profile_offset != want.profile_offset ||
        got.profile_size != want.profile_size) {
        return "the colour space or profile";
    }
    return "";
}

class Description : public ::testing::Test {
protected:
    scratch_dir dir;
};

TEST_F(Description, GivesEveryFieldAsStored) {
    for (const description_case& c : description_cases()) {
        bmp_description from_memory = filled_description();
        ASSERT_EQ(read_BMP_description_mem(c.file.data(), c.file.size(), &from_memory), 0)
            << c.name;
        EXPECT_EQ(difference(from_memory, c.expected), "") << c.name;
        EXPECT_EQ(from_memory.size, static_cast<std::int32_t>(sizeof from_memory)) << c.name;
        bmp_description from_file = filled_description();
        const std::string path = dir.write("described.bmp", c.file);
        ASSERT_EQ(read_BMP_description(path.c_str(), &from_file), 0) << c.name;
        // Comparing whole records is sound because both began with the same fill, so bytes that
        // neither call writes are equal too.
        EXPECT_EQ(std::memcmp(&from_file, &from_memory, sizeof from_file), 0) << c.name;
    }
}

TEST_F(Description, RefusesAsTheReaderDoesAndWritesNothing) {
    const bmp_description untouched = filled_description();
    bmp_builder bmp = palette_image(2, 2, 8, palette_of({{1, 2, 3}}));
    // Built before the compression is changed on the next line, so this copy stays a valid file
    // and the builder can be reused for the refused one.
    const bytes good = bmp.build();
    bmp.compression = 4;  // embedded JPEG in a 40-byte header
    bytes not_bmp = good;
    not_bmp[0] = 'X';
    struct refused_case {
        const char* name;
        bytes file;
        // Most cases are about the file and keep the right size; the last three pass a good file
        // and spoil the argument instead.
        std::int32_t size = sizeof(bmp_description);
        bool no_description = false;
    };
    const refused_case cases[] = {
        {"not a BMP", not_bmp},
        {"embedded JPEG", bmp.build()},
        {"cut inside the information header", truncated(good, 30)},
        {"empty", {}},
        {"a size of 0", good, 0},
        {"a size one byte short", good, static_cast<std::int32_t>(sizeof(bmp_description)) - 1},
        {"no description", good, sizeof(bmp_description), true},
    };
    for (const refused_case& c : cases) {
        bmp_description description = untouched;
        description.size = c.size;
        // With a null argument the local record is not passed at all, and the comparison below
        // then holds trivially; the status is what that case checks.
        bmp_description* given = c.no_description ? nullptr : &description;
        EXPECT_EQ(read_BMP_description_mem(c.file.data(), c.file.size(), given), BMP_ERR_FORMAT)
            << c.name;
        const std::string path = dir.write("refused.bmp", c.file);
        EXPECT_EQ(read_BMP_description(path.c_str(), given), BMP_ERR_FORMAT) << c.name;
        // The test itself put the case's size there, so the original is restored before the record
        // is compared byte for byte.
        description.size = untouched.size;
        EXPECT_EQ(std::memcmp(&description, &untouched, sizeof description), 0)
            << c.name << ": written";
    }
    bmp_description description = untouched;
    // A path that is missing or null is a file error, while a null memory block is a format error
    // even with a length of 10. The three calls share one record, checked once after the last.
    EXPECT_EQ(read_BMP_description(dir.path("missing.bmp").c_str(), &description), BMP_ERR_FILE);
    EXPECT_EQ(read_BMP_description(nullptr, &description), BMP_ERR_FILE);
    EXPECT_EQ(read_BMP_description_mem(nullptr, 10, &description), BMP_ERR_FORMAT);
    EXPECT_EQ(std::memcmp(&description, &untouched, sizeof description), 0);
}

// A description never prints and never changes the last-error code. (The
// code is set after the capture starts and read before it ends: under Wine,
// starting and ending a capture each set it.)
TEST_F(Description, IsSilent) {
    const bytes good = palette_image(2, 2, 8, palette_of({{1, 2, 3}})).build();
    const std::string path = dir.write("silent.bmp", good);
    // One name succeeds and the other fails, so silence is checked on both paths. The returned
    // status is ignored here because other tests cover it.
    for (const std::string& name : {path, dir.path("missing.bmp")}) {
        bmp_description description = filled_description();
        testing::internal::CaptureStdout();
        set_save_error(some_error);
        read_BMP_description(name.c_str(), &description);
        const last_error_code after = save_error();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        EXPECT_EQ(after, some_error) << name;
    }
}

// ---- Both corpora -----------------------------------------------------------

struct read_result {
    // A status other than 0 does not mean there are no pixels: BMP_ERR_READ from the second call
    // in read_in leaves whatever was placed.
    bmp_status status = 0;
    std::int32_t width = 0, height = 0;
    bytes pixels;  // tight rows
};

// Reads in two calls. The first passes no buffer and expects BMP_ERR_CAPACITY, which still
// delivers the width and height; the second fills a buffer of the size computed from them.
read_result read_in(const bytes& file, std::int32_t layout) {
    read_result result;
    result.status = read_BMP_image_mem(file.data(), file.size(), nullptr, 0, &result.width,
                                       &result.height, layout, 0);
    // Any other status is final: an error, or success for an image that needs no buffer. The
    // pixels stay empty.
    if (result.status != BMP_ERR_CAPACITY) {
        return result;
    }
    // The corpora's largest images are hostile headers of a few bytes.
    if (std::int64_t{result.width} * result.height > (std::int64_t{1} << 24)) {
        result.status = BMP_ERR_FORMAT;
        return result;
    }
    result.pixels.resize(bmp_image_size(result.width, result.height, layout, 0));
    result.status =
        read_BMP_image_mem(file.data(), file.size(), result.pixels.data(), result.pixels.size(),
                           &result.width, &result.height, layout, 0);
    return result;
}

std::vector<corpus_file> both_corpora() {
    std::vector<corpus_file> files;
    for (const auto& root : {bmpsuite_root(), realworld_root()}) {
        // A corpus that is not present adds nothing instead of failing; the tests skip themselves
        // when the list ends up empty.
        if (std::filesystem::is_directory(root)) {
            const std::vector<corpus_file> found = corpus_files(root);
            files.insert(files.end(), found.begin(), found.end());
        }
    }
    return files;
}

// The description agrees with the header query on every file: it succeeds
// exactly when the query does, with the same width, height and depth.
TEST(CorpusDescription, AgreesWithTheHeaderQuery) {
    const std::vector<corpus_file> files = both_corpora();
    if (files.empty()) {
        GTEST_SKIP() << "neither corpus found beside the repository";
    }
    for (const corpus_file& file : files) {
        const bytes content = read_whole_file(file.path.string());
        bmp_info info{};
        const bmp_status header = read_BMP_image_header_mem(content.data(), content.size(), &info);
        bmp_description description = filled_description();
        const bmp_status described =
            read_BMP_description_mem(content.data(), content.size(), &description);
        // Statuses are compared before the fields, so a file that one call accepts and the other
        // refuses stops the test, and refused files go no further.
        ASSERT_EQ(described, header) << file.name;
        if (header != 0) {
            continue;
        }
        EXPECT_EQ(description.width, info.width) << file.name;
        // The header query keeps the sign of a top-down height, the description splits it off: -2
        // there is 2 with top_down 1 here.
        EXPECT_EQ(description.height, info.height < 0 ? -info.height : info.height) << file.name;
        EXPECT_EQ(description.top_down, info.height < 0 ? 1 : 0) << file.name;
        EXPECT_EQ(description.bits_per_pixel, info.bits_per_pixel) << file.name;
        // Turns pixels per metre into whole dots per inch, rounding down: 2835 * 254 is 720090,
        // and divided by 10000 that gives 72. The product needs 64 bits, since a stored resolution
        // above about 8.4 million would overflow 32.
        EXPECT_EQ(std::int64_t{description.x_pixels_per_metre} * 254 / 10000, info.resolution)
            << file.name;
    }
}

// Every palette file: the indices read in BMP_LAYOUT_INDEX, through the
// described palette (entries past it black), are the colours BGRA gives
// (pixels the file leaves undefined, which BGRA gives as zero bytes, are
// index 0); a palette save of them at the file's depth, plain and
// run-length coded where the depth allows, reads back as the same indices.
TEST(CorpusDescription, IndicesAreThePalettesColoursAndSurviveASave) {
    const std::vector<corpus_file> files = both_corpora();
    if (files.empty()) {
        GTEST_SKIP() << "neither corpus found beside the repository";
    }
    std::size_t compared = 0, saved = 0;
    for (const corpus_file& file : files) {
        const bytes content = read_whole_file(file.path.string());
        bmp_description description = filled_description();
        // Files the description refuses are left out here; the test above already checks that the
        // refusal is right.
        if (read_BMP_description_mem(content.data(), content.size(), &description) != 0) {
            continue;
        }
        // The same file is read in both layouts, so pixel i is one byte at i in the first result
        // and four bytes at 4 * i in the second.
        const read_result indices = read_in(content, BMP_LAYOUT_INDEX);
        const read_result colours = read_in(content, BMP_LAYOUT_BGRA);
        if (description.bits_per_pixel > 8) {
            EXPECT_EQ(indices.status, BMP_ERR_FORMAT) << file.name << ": INDEX without a palette";
            continue;
        }
        ASSERT_EQ(indices.status, colours.status) << file.name;
        // BMP_ERR_READ is let through as well: a file cut short still has pixels to compare,
        // though it is not saved further down.
        if (indices.status != 0 && indices.status != BMP_ERR_READ) {
            continue;
        }
        ++compared;
        std::uint8_t largest = 0;
        for (std::size_t i = 0; i < indices.pixels.size(); ++i) {
            const std::uint8_t index = indices.pixels[i];
            const std::uint8_t* got = colours.pixels.data() + 4 * i;
            bytes expected = {0, 0, 0, 0};  // undefined
            // Alpha tells the two kinds of black apart: 0 for a pixel the file never defined, 255
            // for one whose index lies past the palette.
            if (got[3] != 0) {
                const std::uint8_t* entry = description.palette[index];
                // The entry is read only when the index is below the count; for a higher index
                // opaque black is expected instead.
                expected = index < description.palette_entries
                               ? bytes{entry[0], entry[1], entry[2], 255}
                               : bytes{0, 0, 0, 255};
            }
            ASSERT_EQ(bytes(got, got + 4), expected) << file.name << ": pixel " << i;
            if (got[3] == 0) {
                ASSERT_EQ(index, 0) << file.name << ": pixel " << i << " is undefined";
            }
            largest = std::max(largest, index);
        }
        const std::int32_t depth = description.bits_per_pixel;
        // A save needs a complete read, at least one pixel, and a largest index that both the
        // palette and the depth can hold. With an empty palette even index 0 fails the test, so
        // such files stop here.
        if (indices.status != 0 || indices.pixels.empty() ||
            largest >= description.palette_entries || largest >= (1 << depth)) {
            continue;  // indices a palette file of its depth cannot hold
        }
        // A file may supply more entries than its depth reaches (up to 256).
        const std::int32_t entries = std::min(description.palette_entries, 1 << depth);
        // The entries lie one after another, so one range copies them: a 4-bit file supplying 256
        // entries is cut to 16, or 64 bytes. No index is lost, as the largest was checked against
        // the same two limits.
        bytes palette(&description.palette[0][0], &description.palette[0][0] + 4 * entries);
        for (const std::int32_t compression : {BMP_COMPRESSION_NONE, BMP_COMPRESSION_RLE}) {
            // Run-length codes exist for 4 and 8 bits, so 1-bit files get the plain save alone.
            if (compression == BMP_COMPRESSION_RLE && depth != 4 && depth != 8) {
                continue;
            }
            // The first call has no buffer and must answer BMP_ERR_CAPACITY while storing the size
            // needed. The second is given exactly that many bytes, so a size reported too small
            // would fail it.
            std::size_t size = 0;
            ASSERT_EQ(save_BMP_indexed_mem(nullptr, 0, &size, indices.pixels.data(), indices.width,
                                           indices.height, 96, 0, palette.data(), entries, depth,
                                           compression),
                      BMP_ERR_CAPACITY)
                << file.name;
            bytes out(size);
            ASSERT_EQ(save_BMP_indexed_mem(out.data(), size, &size, indices.pixels.data(),
                                           indices.width, indices.height, 96, 0, palette.data(),
                                           entries, depth, compression),
                      0)
                << file.name;
            // Indices rather than colours are compared, since two palette entries may hold the
            // same colour and a save that mixed them up would otherwise go unnoticed.
            const read_result again = read_in(out, BMP_LAYOUT_INDEX);
            ASSERT_EQ(again.status, 0) << file.name;
            EXPECT_EQ(again.pixels, indices.pixels) << file.name << ", compression " << compression;
            // Counts saves, not files: a 4-bit or 8-bit file can add two.
            ++saved;
        }
    }
    // Without these floors the test would pass even if nearly every file were skipped by one of
    // the conditions above.
    EXPECT_GT(compared, 100u);
    EXPECT_GT(saved, 100u);
    std::cout << compared << " palette files compared with their colours, " << saved
              << " saves read back\n";
}

}  // namespace
}  // namespace tavbmp::test

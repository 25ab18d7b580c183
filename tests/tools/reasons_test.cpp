// One file of each kind, built byte by byte, through `tavbmp-info --json`:
// each line says the reason, the statuses and lines the README gives for that
// kind of file, the buffer a caller provides, whether the converting reader
// decodes a file the classic one does not load, and the fields
// read_BMP_description gives.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "json_line.h"
#include "later_headers.h"
#include "run_program.h"
#include "support/bmp_builder.h"
#include "support/scratch_dir.h"

namespace tavbmp::test {
namespace {

// The lines as the JSON holds them, without the line feed that ends them in the library's output.
constexpr const char* open_failed = "ERROR: CreateFile () failed..";
constexpr const char* read_failed = "ERROR: ReadFile () failed..";
constexpr const char* not_bmp = "ERROR: NOT BMP file";

// A 24-bit image whose header promises `height` rows while only `rows_present` follow, so a
// smaller count gives a file cut short. A row is padded to a multiple of 4 bytes: width 2 takes 4
// * ((6 + 3) / 4) = 8 bytes, width 3 takes 12. The width is cast to an unsigned type, so it must
// not be negative here; cases that need such a width set it afterwards through with().
bmp_builder colour_image(std::int32_t width, std::int32_t height, std::size_t rows_present) {
    bmp_builder image;
    image.width = width;
    image.height = height;
    const std::size_t row_bytes = 4 * ((3 * static_cast<std::size_t>(width) + 3) / 4);
    image.pixels.assign(row_bytes * rows_present, 0x5A);
    return image;
}

bytes whole_colour_image() {
    return colour_image(2, 2, 2).build();
}

// Nine pixels need a second byte for the last one, which sets the two paddings apart: the file
// pads each row to 4 bytes, while the caller's buffer takes (9 + 7) / 8 = 2 bytes a row, 4 in all.
bytes mono_image() {
    bmp_builder image;
    image.width = 9;
    image.height = 2;
    image.bit_count = 1;
    image.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    image.pixels = padded_rows({{0xFF, 0x80}, {0x00, 0x00}}, 4);
    return image.build();
}

// An OS/2 1.x file: a 12-byte header with 16-bit width and height, no palette.
bytes os2_image() {
    // Single bytes are enough for these values: the rows start at 26 and the file ends at 26 + 12
    // * 3 = 62. Each field below therefore has its value in its low byte and zeros after it. A
    // larger image would have to fill the higher bytes too.
    const std::uint8_t width = 4;
    const std::uint8_t height = 3;
    const std::uint8_t pixel_offset = 14 + 12;
    const std::uint8_t file_size = pixel_offset + 12 * height;
    bytes file = {
        'B', 'M', file_size, 0, 0,     0, 0,      0, 0, 0, pixel_offset, 0, 0, 0,  // file header
        12,  0,   0,         0, width, 0, height, 0, 1, 0, 24,           0};       // 12-byte header
    // Grows the 26 header bytes to the stated size; the added bytes are the three rows.
    file.resize(file_size, 0x5A);  // rows of 12 bytes
    return file;
}

// Works on its own copy of the builder. The change comes after colour_image has laid out the rows,
// so a new width, height or depth alters only what the header says and not the pixel bytes. A
// plain function pointer takes only lambdas without captures.
bytes with(bmp_builder image, void (*change)(bmp_builder&)) {
    change(image);
    return image.build();
}

// One row of the table: the file to write and what its JSON line must hold. The rows are filled by
// position, so a new field has to be added to each of them in the same place.
struct reason_case {
    // Also the stem of the file's name in the scratch folder, so it must be unique in the table.
    const char* name;
    std::optional<bytes> content;  // nullopt: the file does not exist
    const char* reason;
    int header_status;
    std::optional<int> load_status;
    const char* header_message;  // nullptr: JSON null
    const char* message;
    // nullopt and 0 differ: null means that no buffer size is given, as for a refused header, a
    // negative width or an image that is too large; 0 means that the header was read but no row is
    // placed, as for an empty or a top-down image.
    std::optional<std::int64_t> buffer_bytes;
    // nullptr wherever the buffer is null or 0 bytes. A file with cut rows or a cut palette still
    // has a layout, since its headers lead to one.
    const char* layout;
    std::optional<std::int64_t>
        width;  // null when neither read_BMP_description nor read_BMP_header gives it
    // The files with reason "ok" have null here, as the converting reader is asked only about
    // files the classic one does not load.
    std::optional<int> image_status;  // read_BMP_image's; null when it is not asked
};

// An image of 30000 x 30000 pixels takes 3.6e9 bytes in BGRA: over the tool's
// limit, so no verdict (null), and more than a 32-bit process can address,
// which read_BMP_image refuses (-3).
std::optional<int> huge_image_verdict() {
    return sizeof(void*) == 4 ? std::optional<int>(-3) : std::nullopt;
}

// The order matters: the test passes the files in this order and matches the output lines to the
// rows by index.
std::vector<reason_case> reason_cases() {
    // This file has 14 + 40 bytes of headers and 16 of pixels. Cut to 10 bytes it ends inside the
    // file header, cut to 30 inside the information header, which gives the two reasons for cut
    // headers below.
    const bytes colour = whole_colour_image();
    return {
        {"ok_bgr", colour, "ok", 0, 0, nullptr, nullptr, 16, "bgr", 2, std::nullopt},
        {"ok_mono", mono_image(), "ok", 0, 0, nullptr, nullptr, 4, "mono", 9, std::nullopt},
        {"cannot_open", std::nullopt, "cannot_open", -1, -1, open_failed, open_failed, std::nullopt,
         nullptr, std::nullopt, -1},
        {"file_header_cut", truncated(colour, 10), "file_header_cut", -3, -3, read_failed,
         read_failed, std::nullopt, nullptr, std::nullopt, -3},
        {"not_bmp",
         with(colour_image(2, 2, 2),
              [](bmp_builder& b) {
                  // Only the signature changes, so nothing else in the file can be the ground for
                  // the refusal.
                  b.signature[0] = 'M';
                  b.signature[1] = 'B';
              }),
         "not_bmp", -3, -3, not_bmp, not_bmp, std::nullopt, nullptr, std::nullopt, -3},
        {"info_header_cut", truncated(colour, 30), "info_header_cut", -2, -3, read_failed,
         read_failed, std::nullopt, nullptr, std::nullopt, -3},
        {"old_header", os2_image(), "old_header", -3, -3, nullptr, nullptr, std::nullopt, nullptr,
         4, 0},
        // RLE8: two pixels of entry 1, end of line, two of entry 0, end of bitmap.
        {"compressed",
         with(colour_image(2, 2, 0),
              [](bmp_builder& b) {
                  // read_BMP_header refuses this file with -3 and prints no line, so both messages
                  // are null. The width is still expected as 2, because read_BMP_description gives
                  // it, and the converting reader decodes the image.
                  b.bit_count = 8;
                  b.compression = 1;
                  b.colours_used = 2;
                  b.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
                  b.pixels = {2, 1, 0, 0, 2, 0, 0, 1};
              }),
         "compressed", -3, -3, nullptr, nullptr, std::nullopt, nullptr, 2, 0},
        {"depth_not_loaded", with(colour_image(2, 2, 2), [](bmp_builder& b) { b.bit_count = 16; }),
         "depth_not_loaded", 0, 0, nullptr, nullptr, 0, nullptr, 2, 0},
        {"negative_width", with(colour_image(2, 2, 2), [](bmp_builder& b) { b.width = -2; }),
         "negative_width", 0, -3, nullptr, nullptr, std::nullopt, nullptr, -2, -3},
        // A buffer of 2.7e9 bytes (3.6e9 in BGRA), asked for by a file of 70 bytes.
        {"too_large",
         with(colour_image(2, 2, 1), [](bmp_builder& b) { b.width = b.height = 30000; }),
         "too_large", 0, -3, nullptr, nullptr, std::nullopt, nullptr, 30000, huge_image_verdict()},
        {"empty", with(colour_image(2, 2, 0), [](bmp_builder& b) { b.width = 0; }), "empty", 0, 0,
         nullptr, nullptr, 0, nullptr, 0, 0},
        // No pixel offset: the rows are taken to follow a full 256-entry palette.
        {"palette_cut",
         with(colour_image(2, 1, 0),
              [](bmp_builder& b) {
                  // A full palette would put the rows at 14 + 40 + 256 * 4 = 1078, but with two
                  // entries and no pixels the file ends at 62, so the load fails with -2. The
                  // buffer follows from the header alone: one row of two pixels at 3 bytes each,
                  // padded to 8.
                  b.bit_count = 8;
                  b.palette = palette_of({{0, 0, 0}, {9, 9, 9}});
                  b.pixel_offset = 0;
              }),
         "palette_cut", 0, -2, nullptr, read_failed, 8, "bgr", 2, -2},
        {"top_down", with(colour_image(2, 2, 2), [](bmp_builder& b) { b.height = -2; }), "top_down",
         0, 0, nullptr, nullptr, 0, nullptr, 2, 0},
        {"rows_cut", colour_image(2, 3, 1).build(), "rows_cut", 0, -2, nullptr, read_failed, 24,
         "bgr", 2, -2},
    };
}

// Strict about null: an empty string in the JSON does not pass for nullptr, which text_or_empty
// would not tell apart.
void expect_text_or_null(const json_object& line, const char* key, const char* expected,
                         const std::string& which) {
    if (expected == nullptr) {
        EXPECT_TRUE(line.at(key).is_null()) << which << ": " << key;
    } else {
        EXPECT_EQ(line.at(key), expected) << which << ": " << key;
    }
}

// The number type is deduced when the argument is already an optional of it; otherwise the call
// has to name it.
template <class number>
void expect_number_or_null(const json_object& line, const char* key, std::optional<number> expected,
                           const std::string& which) {
    if (!expected) {
        EXPECT_TRUE(line.at(key).is_null()) << which << ": " << key;
    } else {
        // The JSON library finds 2 and 2.0 equal, so the comparison below would let a
        // floating-point number through without this check.
        EXPECT_TRUE(line.at(key).is_number_integer()) << which << ": " << key;
        EXPECT_EQ(line.at(key), *expected) << which << ": " << key;
    }
}

// Compared with the line's keys as a whole and in order, so a key that is added, dropped, renamed
// or moved fails the test. This works because json_object keeps the order of the text; the
// library's default object type would sort the keys.
const std::vector<std::string> documented_keys = {"file",
                                                  "header_status",
                                                  "load_status",
                                                  "message",
                                                  "reason",
                                                  "width",
                                                  "height",
                                                  "depth",
                                                  "compression",
                                                  "header_size",
                                                  "buffer_bytes",
                                                  "layout",
                                                  "explanation",
                                                  "load_attempted",
                                                  "header_message",
                                                  "header_kind",
                                                  "compression_code",
                                                  "file_size",
                                                  "stored_file_size",
                                                  "pixel_offset",
                                                  "planes",
                                                  "image_size",
                                                  "x_pixels_per_metre",
                                                  "y_pixels_per_metre",
                                                  "colours_used",
                                                  "colours_important",
                                                  "palette_entries",
                                                  "image_status",
                                                  "description_status",
                                                  "red_mask",
                                                  "green_mask",
                                                  "blue_mask",
                                                  "alpha_mask",
                                                  "has_alpha",
                                                  "colour_space",
                                                  "colour_space_code",
                                                  "profile_offset",
                                                  "profile_size"};

// All the files go through a single run of the tool, which also shows that a file it cannot open
// does not keep it from reporting the ones after it.
TEST(InfoReasons, EachKindOfFileGetsItsReasonStatusesAndBuffer) {
    const scratch_dir folder;
    const std::vector<reason_case> cases = reason_cases();
    // The option takes index 0, so the file of cases[k] is arguments[k + 1].
    std::vector<std::string> arguments{"--json"};
    for (const reason_case& one : cases) {
        // For the case without content only a path is made and nothing is written there, so
        // opening it fails.
        arguments.push_back(one.content ? folder.write(std::string(one.name) + ".bmp", *one.content)
                                        : folder.path("missing.bmp"));
    }
    const program_run run = run_info(arguments);
    // One file that does not load is enough for status 1. The failures are told in the JSON lines,
    // and the error stream stays empty even for the missing file.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    // Fatal, because the loop below indexes the lines by the number of cases.
    ASSERT_EQ(lines.size(), cases.size()) << run.out;

    for (std::size_t k = 0; k < cases.size(); ++k) {
        const reason_case& want = cases[k];
        const std::optional<json_object> line = parse_json_line(lines[k]);
        ASSERT_TRUE(line) << "not a valid JSON line: " << lines[k];
        // Each line has the full set of keys whatever the reason; a value that does not apply is
        // null, not left out.
        EXPECT_EQ(keys_of(*line), documented_keys) << want.name;
        EXPECT_EQ(line->at("file"), arguments[k + 1]) << want.name;
        EXPECT_EQ(line->at("reason"), want.reason) << want.name;
        EXPECT_EQ(line->at("header_status"), want.header_status) << want.name;
        expect_number_or_null<int>(*line, "load_status", want.load_status, want.name);
        expect_text_or_null(*line, "header_message", want.header_message, want.name);
        expect_text_or_null(*line, "message", want.message, want.name);
        expect_number_or_null(*line, "buffer_bytes", want.buffer_bytes, want.name);
        expect_text_or_null(*line, "layout", want.layout, want.name);
        expect_number_or_null(*line, "width", want.width, want.name);
        expect_number_or_null(*line, "image_status", want.image_status, want.name);
        // True even for a missing file or a refused header, which is why load_status is a number
        // in every row of the table.
        EXPECT_EQ(line->at("load_attempted"), true) << want.name;
        // A file that loads gets an explanation as well.
        EXPECT_FALSE(text_or_empty(*line, "explanation").empty()) << want.name;
    }
}

// Fields the library reads, and those it ignores, come out as the file stores
// them. The palette entries are those the file supplies to a reader: none at
// 24 bits, whatever table stands before the rows.
TEST(InfoReasons, HeaderFieldsAreShownAsStored) {
    const scratch_dir folder;
    // Three pixels take 9 bytes, padded to 12, so the two rows make up the 24 bytes that
    // image_size and buffer_bytes are expected to show.
    bmp_builder image = colour_image(3, 2, 2);
    image.header_size = 124;
    // An unusual plane count is shown as it stands, and the reason stays "ok".
    image.planes = 7;
    image.image_size = 24;
    // The two resolutions differ, so a mix-up of the horizontal and the vertical field would show.
    image.pixels_per_metre = 11811;
    image.y_pixels_per_metre = 2835;
    // The header claims 5 colours while the table below holds 3 entries, so the expected 5 can
    // come only from the stored field and not from a count of the table.
    image.colours_used = 5;
    image.colours_important = 3;
    image.palette = palette_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const program_run run = run_info({"--json", folder.write("fields.bmp", image.build())});
    const std::optional<json_object> line = parse_json_line(lines_of(run.out).at(0));
    ASSERT_TRUE(line) << run.out;
    // The sums are file header, information header, three palette entries of 4 bytes and the rows:
    // the pixels start at 150 and the file has 174 bytes.
    const std::vector<std::pair<const char*, std::int64_t>> expected = {
        {"width", 3},
        {"height", 2},
        {"depth", 24},
        {"header_size", 124},
        {"compression_code", 0},
        {"file_size", 14 + 124 + 12 + 24},
        {"stored_file_size", 14 + 124 + 12 + 24},
        {"pixel_offset", 14 + 124 + 12},
        {"planes", 7},
        {"image_size", 24},
        {"x_pixels_per_metre", 11811},
        {"y_pixels_per_metre", 2835},
        {"colours_used", 5},
        {"colours_important", 3},
        {"palette_entries", 0},
        {"buffer_bytes", 24},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(line->at(key), value) << key;
    }
    EXPECT_EQ(line->at("header_kind"), "v5");
    EXPECT_EQ(line->at("compression"), "none");
    EXPECT_EQ(line->at("reason"), "ok");
    // The only file given loads, so the run succeeds, unlike the run over all the kinds above.
    EXPECT_EQ(run.exit_status, 0);
}

// One file and the values its line must hold from read_BMP_description. For a file the function
// refuses, the optional fields are all nullopt.
struct description_case {
    const char* name;
    bytes content;
    int description_status;
    // Masks, red to alpha; nullopt with every key of the description null.
    std::optional<std::array<std::int64_t, 4>> masks;
    // False means described without alpha; nullopt means that there is no description.
    std::optional<bool> has_alpha;
    const char* colour_space;  // nullptr: null
    // Zero for an image without a palette, nullopt for a refused file.
    std::optional<std::int64_t> palette_entries;
    // Signed as in the file: negative for rows stored from the top down.
    std::optional<std::int64_t> height;
    // Counted from the start of the file; 0 when the file has no profile.
    std::optional<std::int64_t> profile_offset;
};

// The test reads the first and the last case again by index, 0 and 4, so a case added or moved
// here must keep those two places or change the indices there.
std::vector<description_case> description_cases() {
    const bytes profiled = profiled_alpha_image();
    bmp_builder v4_top_down = colour_image(2, 2, 2);
    // A header of 108 bytes ends at 14 + 108 = 122, so the colour space field at offset 70 lies
    // within it and can be patched in after the build.
    v4_top_down.header_size = 108;
    v4_top_down.height = -2;
    bmp_builder rgb565 = colour_image(2, 2, 2);
    rgb565.bit_count = 16;
    rgb565.compression = 3;
    // No alpha mask is given, and 0 is expected for it. The colour space is expected as null,
    // since the header is too short to hold one.
    rgb565.masks = {0xF800, 0x07E0, 0x001F};
    bmp_builder palette = colour_image(3, 1, 0);
    palette.bit_count = 4;
    palette.colours_used = 3;
    palette.palette = palette_of({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    // Two pixels to a byte, the left one in the high half: entries 0, 1 and 2, then an unused half
    // byte and padding to 4 bytes. The masks of a palette image are expected as four zeros, which
    // is not the same as the nulls of a refused file.
    palette.pixels = {0x01, 0x20, 0, 0};
    bmp_builder jpeg = colour_image(2, 2, 0);
    jpeg.header_size = 124;
    jpeg.compression = 4;
    jpeg.pixels = {0xFF, 0xD8, 0xFF, 0xD9};
    // Red, green, blue and alpha, in the order of the mask keys in the test; 24-bit pixels have no
    // alpha bits.
    const std::array<std::int64_t, 4> bgr = {0xFF0000, 0xFF00, 0xFF, 0};
    return {
        {"profiled", profiled, 0, std::array<std::int64_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         true, "embedded", 0, 2, static_cast<std::int64_t>(profiled.size() - 4)},
        {"v4_top_down", with_field(v4_top_down.build(), colour_space_offset, srgb), 0, bgr, false,
         "srgb", 0, -2, 0},
        {"rgb565", rgb565.build(), 0, std::array<std::int64_t, 4>{0xF800, 0x07E0, 0x001F, 0}, false,
         nullptr, 0, 2, 0},
        {"palette", palette.build(), 0, std::array<std::int64_t, 4>{}, false, nullptr, 3, 1, 0},
        {"jpeg", jpeg.build(), -3, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
         std::nullopt},
    };
}

// What only read_BMP_description gives comes from it: the masks it decodes
// with, whether alpha is used, the colour space of a header long enough to
// hold one, the profile's place from the start of the file, the palette
// entries, and the row order; a file it refuses has none of them.
TEST(InfoReasons, DescriptionFieldsAreTheLibrarys) {
    const scratch_dir folder;
    const std::vector<description_case> cases = description_cases();
    std::vector<std::string> arguments{"--json"};
    for (const description_case& one : cases) {
        arguments.push_back(folder.write(std::string(one.name) + ".bmp", one.content));
    }
    const program_run run = run_info(arguments);
    const std::vector<std::string> lines = lines_of(run.out);
    // Fatal for the loop's sake and also for the fixed indices after it.
    ASSERT_EQ(lines.size(), cases.size()) << run.out << run.err;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const description_case& want = cases[k];
        const std::optional<json_object> line = parse_json_line(lines[k]);
        ASSERT_TRUE(line) << lines[k];
        EXPECT_EQ(line->at("description_status"), want.description_status) << want.name;
        const char* const mask_keys[] = {"red_mask", "green_mask", "blue_mask", "alpha_mask"};
        for (std::size_t m = 0; m < 4; ++m) {
            expect_number_or_null(
                *line, mask_keys[m],
                want.masks ? std::optional<std::int64_t>(want.masks->at(m)) : std::nullopt,
                want.name);
        }
        if (want.has_alpha) {
            EXPECT_EQ(line->at("has_alpha"), *want.has_alpha) << want.name;
        } else {
            EXPECT_TRUE(line->at("has_alpha").is_null()) << want.name;
        }
        expect_text_or_null(*line, "colour_space", want.colour_space, want.name);
        expect_number_or_null(*line, "palette_entries", want.palette_entries, want.name);
        expect_number_or_null(*line, "height", want.height, want.name);
        expect_number_or_null(*line, "profile_offset", want.profile_offset, want.name);
        // The expected size follows from two other columns: "profiled" has an offset, so 4 bytes;
        // "palette" has offset 0, so 0; "jpeg" has no masks, which marks a refused file, so null.
        const bool profiled = want.profile_offset.value_or(0) != 0;
        expect_number_or_null(
            *line, "profile_size",
            want.masks ? std::optional<std::int64_t>(profiled ? 4 : 0) : std::nullopt, want.name);
    }
    const std::optional<json_object> profiled = parse_json_line(lines.at(0));
    EXPECT_EQ(profiled->at("colour_space_code"), embedded);
    // Its pixels are plain 32-bit values, but the header states compression 3 for the masks, and
    // the classic reader takes no file with a compression other than 0. The converting reader
    // decodes it.
    EXPECT_EQ(profiled->at("reason"), "compressed");
    EXPECT_EQ(profiled->at("image_status"), 0);
    // The library refuses the embedded JPEG; its stored compression still names it.
    const std::optional<json_object> jpeg = parse_json_line(lines.at(4));
    EXPECT_EQ(jpeg->at("compression"), "jpeg");
    // Neither read_BMP_description nor read_BMP_header gives a width for this file, so the line
    // has none.
    EXPECT_TRUE(jpeg->at("width").is_null());
}

}  // namespace
}  // namespace tavbmp::test

// The text report, compared whole: one file of each kind of report (fields
// all known, some or none; loaded, refused, not loaded, cut; masks, colour
// space and profile), then the summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "later_headers.h"
#include "run_program.h"
#include "support/bmp_builder.h"
#include "support/scratch_dir.h"

namespace tavbmp::test {
namespace {

// Builds a 24-bit image whose header promises `height` rows while its data holds `rows_present`,
// so a caller can make a file that ends too early. With 0 rows the caller supplies the pixels
// itself.
bmp_builder colour_image(std::int32_t width, std::int32_t height, std::size_t rows_present) {
    bmp_builder image;
    image.width = width;
    image.height = height;
    // Three bytes per pixel, rounded up to a multiple of 4 as BMP rows are: width 2 gives 4 * ((6
    // + 3) / 4) = 8 bytes, width 4 gives 12.
    image.pixels.assign(4 * ((3 * static_cast<std::size_t>(width) + 3) / 4) * rows_present, 0x33);
    return image;
}

// For missing.bmp the name is also the sign that no file may be written; its content is empty.
struct named_file {
    std::string name;
    bytes content;
};

// The order here is the order of the blocks in `expected_report`, and each file adds to one count
// of the summary, so a file added, removed or moved needs the same change there. The sizes
// reported follow from the fields set here: 14 bytes of file header, the information header, the
// palette, any gap, then the rows.
std::vector<named_file> one_file_of_each_kind() {
    bmp_builder mono;
    // Nine pixels of 1 bit are one more than a byte holds, so a row takes 2 bytes, padded to 4 in
    // the file but not in the mono buffer. The rows start at 14 + 40 + 2 * 4 = 62 and end at 70,
    // while the buffer needs 2 * 2 = 4 bytes.
    mono.width = 9;
    mono.height = 2;
    mono.bit_count = 1;
    mono.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    mono.pixels = padded_rows({{0xFF, 0x80}, {0x00, 0x00}}, 4);

    bmp_builder palette;  // 124-byte header, 3 colours, a gap before the rows
    palette.width = 5;
    palette.height = 2;
    palette.bit_count = 4;
    palette.header_size = 124;
    palette.colours_used = 3;
    // 11811 * 0.0254 is 299.9994 dots per inch, and the report expects 299: the fraction is cut
    // off, not rounded.
    palette.pixels_per_metre = 11811;
    palette.palette = palette_of({{0, 0, 0}, {0, 0, 255}, {255, 255, 255}});
    // The palette ends at 14 + 124 + 3 * 4 = 150; these 4 bytes move the rows to 154, so the pixel
    // offset and the end of the palette differ.
    palette.gap = {0, 0, 0, 0};
    // Two pixels share a byte: the first stored row holds the colours 0, 1, 2, 2, 1 and a spare
    // half byte, all below the 3 colours present. In the BGR buffer a row takes 15 bytes, padded
    // to 16, so 2 rows give the 32 bytes reported.
    palette.pixels = padded_rows({{0x01, 0x22, 0x10}, {0x21, 0x00, 0x00}}, 4);

    // OS/2 1.x: described, but not read by read_BMP_file; 62 bytes, as it
    // reads 54 before it looks at the header's size.
    bmp_builder old_header = colour_image(4, 3, 3);
    // The header shrinks from 40 to 12 bytes, so the rows start at 14 + 12 = 26, and 3 rows of 12
    // bytes bring the file to 62.
    old_header.os2_core = true;
    bmp_builder compressed = colour_image(2, 2, 0);
    compressed.bit_count = 8;
    compressed.compression = 1;
    // At 8 bits a count of 0 would mean a full palette of 256 entries, so the two colours present
    // have to be declared.
    compressed.colours_used = 2;
    compressed.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    // RLE8 codes come in pairs: 2, 1 is a run of two pixels of colour 1, and 0, 1 ends the image.
    // The second row has no code of its own, yet the report expects every pixel to count as
    // decoded.
    compressed.pixels = {2, 1, 0, 1};
    bmp_builder huge = colour_image(2, 2, 1);
    // Set after the pixels are made, so the file keeps one 8-byte row and has 62 bytes in all. A
    // row of 30000 pixels takes 90000 bytes and 30000 rows take 2700000000, past 2147483647; the
    // report expects this size to be the reason given, not the absent rows.
    huge.width = huge.height = 30000;
    bmp_builder top_down = colour_image(2, 2, 2);
    // A negative height marks rows stored from the top down. Both rows are present, so the
    // direction alone keeps the file from loading: read_BMP_file returns 0, but the summary counts
    // the file among those that do not load.
    top_down.height = -2;
    bytes not_bmp = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Zeros bring the file to 30 bytes, the length of short.bmp and less than the 54 bytes of
    // headers. The report still expects "not a BMP file" here and a cut header there, so the
    // signature has to be judged first.
    not_bmp.resize(30, 0);

    // short.bmp is a 70-byte file cut 16 bytes into its information header, so its file header
    // still says 70. cut.bmp has whole headers but one row of three: it ends at 54 + 8 = 62, where
    // its rows would end at 54 + 3 * 8 = 78.
    return {{"mono.bmp", mono.build()},
            {"palette.bmp", palette.build()},
            {"profiled.bmp", profiled_alpha_image()},
            {"missing.bmp", {}},
            {"picture.png", not_bmp},
            {"short.bmp", truncated(colour_image(2, 2, 2).build(), 30)},
            {"os2.bmp", old_header.build()},
            {"rle.bmp", compressed.build()},
            {"huge.bmp", huge.build()},
            {"topdown.bmp", top_down.build()},
            {"cut.bmp", colour_image(2, 3, 1).build()}};
}

// The whole report, with `@` and `{huge verdict}` standing for what expanded() puts there.
const char* const expected_report = R"(@mono.bmp
  file size             70 bytes; the file header says 70
  pixel data offset     62
  information header    40 bytes, BITMAPINFOHEADER
  width                 9
  height                2, rows bottom-up
  planes                1
  depth                 1 bit per pixel
  compression           0, none
  image size            0 bytes
  resolution            2835 x 2835 pixels per metre (read_BMP_header: 72 dpi)
  colours used          0, important 0
  palette entries       2
  read_BMP_description  0, describes the file
  read_BMP_header       0, nothing printed
  read_BMP_file         0, nothing printed
  buffer                4 bytes, mono rows of 2 bytes, top row first
  reason                ok: uncompressed 1-bit image of 9 x 2: read_BMP_file fills a mono buffer of 4 bytes

@palette.bmp
  file size             162 bytes; the file header says 162
  pixel data offset     154
  information header    124 bytes, BITMAPV5HEADER
  width                 5
  height                2, rows bottom-up
  planes                1
  depth                 4 bits per pixel
  compression           0, none
  image size            0 bytes
  resolution            11811 x 11811 pixels per metre (read_BMP_header: 299 dpi)
  colours used          3, important 0
  palette entries       3
  colour space          calibrated RGB, from the header's end points and gammas
  read_BMP_description  0, describes the file
  read_BMP_header       0, nothing printed
  read_BMP_file         0, nothing printed
  buffer                32 bytes, BGR rows of 16 bytes, top row first
  reason                ok: uncompressed 4-bit image of 5 x 2: read_BMP_file fills a BGR buffer of 32 bytes

@profiled.bmp
  file size             158 bytes; the file header says 158
  pixel data offset     138
  information header    124 bytes, BITMAPV5HEADER
  width                 2
  height                2, rows bottom-up
  planes                1
  depth                 32 bits per pixel
  compression           3, bit fields
  image size            0 bytes
  resolution            2835 x 2835 pixels per metre
  colours used          0, important 0
  palette entries       0
  masks                 red 0x00FF0000, green 0x0000FF00, blue 0x000000FF, alpha 0xFF000000
  colour space          an embedded profile ('MBED')
  profile               embedded: 4 bytes at byte 154
  read_BMP_description  0, describes the file
  read_BMP_header       -3, nothing printed
  read_BMP_file         -3, nothing printed
  buffer                unknown: read_BMP_header gives no size
  reason                compressed: compressed with bit fields: only uncompressed files are loaded
  read_BMP_image        0, decodes every pixel into a BGRA buffer of 16 bytes

@missing.bmp
  read_BMP_description  -1, cannot open the file
  read_BMP_header       -1, printed "ERROR: CreateFile () failed.."
  read_BMP_file         -1, printed "ERROR: CreateFile () failed.."
  buffer                unknown: read_BMP_header gives no size
  reason                cannot_open: the file cannot be opened: it is missing, a folder or not readable
  read_BMP_image        -1, cannot open the file

@picture.png
  file size             30 bytes
  read_BMP_description  -3, refuses the file: the fields only it gives are not shown
  read_BMP_header       -3, printed "ERROR: NOT BMP file"
  read_BMP_file         -3, printed "ERROR: NOT BMP file"
  buffer                unknown: read_BMP_header gives no size
  reason                not_bmp: the file starts with "\x89P" (a PNG file), not "BM": it is not a BMP file
  read_BMP_image        -3, refuses the file

@short.bmp
  file size             30 bytes; the file header says 70
  pixel data offset     54
  information header    40 bytes, BITMAPINFOHEADER
  planes                1
  read_BMP_description  -3, refuses the file: the fields only it gives are not shown
  read_BMP_header       -2, printed "ERROR: ReadFile () failed.."
  read_BMP_file         -3, printed "ERROR: ReadFile () failed.."
  buffer                unknown: read_BMP_header gives no size
  reason                info_header_cut: the file has 30 bytes: it ends inside the information header, which needs 54
  read_BMP_image        -3, refuses the file

@os2.bmp
  file size             62 bytes; the file header says 62
  pixel data offset     26
  information header    12 bytes, BITMAPCOREHEADER, OS/2 1.x
  width                 4
  height                3, rows bottom-up
  depth                 24 bits per pixel
  compression           0, none
  palette entries       0
  masks                 red 0x00FF0000, green 0x0000FF00, blue 0x000000FF
  read_BMP_description  0, describes the file
  read_BMP_header       -3, nothing printed
  read_BMP_file         -3, nothing printed
  buffer                unknown: read_BMP_header gives no size
  reason                old_header: its information header has 12 bytes (BITMAPCOREHEADER, OS/2 1.x): only headers of 40 bytes or more are read
  read_BMP_image        0, decodes every pixel into a BGRA buffer of 48 bytes

@rle.bmp
  file size             66 bytes; the file header says 66
  pixel data offset     62
  information header    40 bytes, BITMAPINFOHEADER
  width                 2
  height                2, rows bottom-up
  planes                1
  depth                 8 bits per pixel
  compression           1, RLE8
  image size            0 bytes
  resolution            2835 x 2835 pixels per metre
  colours used          2, important 0
  palette entries       2
  read_BMP_description  0, describes the file
  read_BMP_header       -3, nothing printed
  read_BMP_file         -3, nothing printed
  buffer                unknown: read_BMP_header gives no size
  reason                compressed: compressed with RLE8: only uncompressed files are loaded
  read_BMP_image        0, decodes every pixel into a BGRA buffer of 16 bytes

@huge.bmp
  file size             62 bytes; the file header says 62
  pixel data offset     54
  information header    40 bytes, BITMAPINFOHEADER
  width                 30000
  height                30000, rows bottom-up
  planes                1
  depth                 24 bits per pixel
  compression           0, none
  image size            0 bytes
  resolution            2835 x 2835 pixels per metre (read_BMP_header: 72 dpi)
  colours used          0, important 0
  palette entries       0
  masks                 red 0x00FF0000, green 0x0000FF00, blue 0x000000FF
  read_BMP_description  0, describes the file
  read_BMP_header       0, nothing printed
  read_BMP_file         -3, nothing printed
  buffer                none: the file is refused
  reason                too_large: the caller's buffer would take 2700000000 bytes, past 2^31 - 1: read_BMP_file refuses the file before reading a row
  read_BMP_image        {huge verdict}

@topdown.bmp
  file size             70 bytes; the file header says 70
  pixel data offset     54
  information header    40 bytes, BITMAPINFOHEADER
  width                 2
  height                -2, rows top-down
  planes                1
  depth                 24 bits per pixel
  compression           0, none
  image size            0 bytes
  resolution            2835 x 2835 pixels per metre (read_BMP_header: 72 dpi)
  colours used          0, important 0
  palette entries       0
  masks                 red 0x00FF0000, green 0x0000FF00, blue 0x000000FF
  read_BMP_description  0, describes the file
  read_BMP_header       0, nothing printed
  read_BMP_file         0, nothing printed
  buffer                none needed: no pixel is written
  reason                top_down: its rows are stored top-down (height -2), which the library does not load: read_BMP_file returns 0 and writes no pixel
  read_BMP_image        0, decodes every pixel into a BGRA buffer of 16 bytes

@cut.bmp
  file size             62 bytes; the file header says 62
  pixel data offset     54
  information header    40 bytes, BITMAPINFOHEADER
  width                 2
  height                3, rows bottom-up
  planes                1
  depth                 24 bits per pixel
  compression           0, none
  image size            0 bytes
  resolution            2835 x 2835 pixels per metre (read_BMP_header: 72 dpi)
  colours used          0, important 0
  palette entries       0
  masks                 red 0x00FF0000, green 0x0000FF00, blue 0x000000FF
  read_BMP_description  0, describes the file
  read_BMP_header       0, nothing printed
  read_BMP_file         -2, printed "ERROR: ReadFile () failed.."
  buffer                24 bytes, BGR rows of 8 bytes, top row first
  reason                rows_cut: the file has 62 bytes but its rows, 3 of 8 bytes from byte 54, end at byte 78: 1 whole row is there
  read_BMP_image        -2, the file ends inside its palette or pixels: decodes what it holds

11 files: 2 load, 9 do not (read_BMP_image decodes 4 of them)
  cannot_open           1
  not_bmp               1
  info_header_cut       1
  old_header            1
  compressed            2
  too_large             1
  top_down              1
  rows_cut              1
  ok                    2
)";

// `@` stands for the scratch folder and its separator, `{huge verdict}` for
// read_BMP_image's answer on huge.bmp: 30000 x 30000 pixels take 3.6e9 bytes
// in BGRA, over the tool's limit, and more than a 32-bit process can address.
std::string expanded(const std::string& text, const std::string& folder_prefix) {
    std::string result;
    // Only the characters of `text` are compared with `@`, not those just inserted, so a folder
    // with an `@` in its own path comes out right.
    for (char c : text) {
        if (c == '@') {
            result += folder_prefix;
        } else {
            result += c;
        }
    }
    const std::string marker = "{huge verdict}";
    // The marker has to be in the text: without it find gives npos, and replace throws
    // out_of_range. The pointer size is that of this test's build, so the program must be built
    // for the same width.
    result.replace(result.find(marker), marker.size(),
                   sizeof(void*) == 4 ? "-3, refuses the file"
                                      : "no verdict: its BGRA buffer is over this tool's limit");
    return result;
}

TEST(InfoTextReport, OneFileOfEachKindThenTheSummary) {
    const scratch_dir folder;
    std::vector<std::string> arguments;
    for (const named_file& file : one_file_of_each_kind()) {
        // missing.bmp gets a path with no file behind it, which is what makes opening it fail.
        arguments.push_back(file.name == "missing.bmp" ? folder.path(file.name)
                                                       : folder.write(file.name, file.content));
    }
    const program_run run = run_info(arguments);
    // Cutting the 8 characters of mono.bmp off a full path leaves the folder with whatever
    // separator its paths use.
    const std::string prefix =
        folder.path("mono.bmp").substr(0, folder.path("mono.bmp").size() - 8);
    EXPECT_EQ(run.out, expanded(expected_report, prefix));
    // Refused and missing files are reported on standard output too, so nothing may appear here.
    EXPECT_EQ(run.err, "");
    // The status is 1 although two of the eleven files load.
    EXPECT_EQ(run.exit_status, 1);
}

TEST(InfoTextReport, OneFileThatLoadsHasNoSummaryAndExitsWithZero) {
    const scratch_dir folder;
    const std::string file = folder.write("one.bmp", colour_image(2, 2, 2).build());
    const program_run run = run_info({file});
    EXPECT_EQ(run.exit_status, 0);
    // The path and 18 lines of fields: this 24-bit image has a masks line, but none for a colour
    // space or read_BMP_image. A summary would raise the count.
    EXPECT_EQ(lines_of(run.out).size(), 19u) << run.out;
    // With position 0, rfind can match only at the very start, so the last line must begin with
    // the ok verdict, whatever text follows it. Its being last also shows that no summary comes
    // after the reason.
    EXPECT_EQ(lines_of(run.out).back().rfind("  reason                ok: ", 0), 0u) << run.out;
}

}  // namespace
}  // namespace tavbmp::test

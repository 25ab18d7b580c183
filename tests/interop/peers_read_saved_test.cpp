// Files saved by tavbmp at depths 1, 8 and 24 decode, pixel for pixel, in
// Pillow and in ImageMagick; Pillow reads the 32-bit files save_BMP_image
// writes with their alpha, and the palette files (plain and run-length
// coded) and 16-bit files of save_BMP_indexed and save_BMP_image16. Each peer's test is skipped,
// saying why, when the peer is not installed (.ci/run installs both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "interop/fixture_pixels.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::interop {
namespace {

// One image to save and decode again; the formula supplies both the pixels handed to the saver and
// those expected back.
struct saved_case {
    std::int32_t depth;
    pixel_formula formula;
    std::int32_t width, height;
};

// None of these widths fills a multiple of four bytes at its depth, so each file needs row
// padding: at 24 bits, widths 1, 7, 13 and 33 take 3, 21, 39 and 99 bytes and need 1, 3, 1 and 1
// more.
const saved_case saved_cases[] = {
    {1, pixel_formula::mono, 1, 3},  {1, pixel_formula::mono, 7, 4},
    {1, pixel_formula::mono, 13, 2}, {1, pixel_formula::mono, 33, 3},
    {8, pixel_formula::grey, 1, 3},  {8, pixel_formula::grey, 7, 4},
    {8, pixel_formula::grey, 13, 2}, {8, pixel_formula::grey, 33, 3},
    {24, pixel_formula::rgb, 1, 3},  {24, pixel_formula::rgb, 7, 4},
    {24, pixel_formula::rgb, 13, 2}, {24, pixel_formula::rgb, 33, 3},
};

// Single quotes stop the shell from expanding anything inside. The text must not hold a single
// quote itself, as that would end the quoting early.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// True only for exit status 0. A program that is not there makes the shell itself return nonzero,
// so this also tells whether a tool exists.
bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The image in save_bmp's layout for the case's depth, rows packed tightly.
std::vector<std::uint8_t> caller_image(const saved_case& c, std::int32_t& stride) {
    // No padding is added: 13 columns take 2 bytes at 1 bit and 39 at 24 bits. The stride goes
    // back to the caller because save_bmp has to be told it.
    stride = c.depth == 1 ? (c.width + 7) / 8 : c.width * (c.depth / 8);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride * c.height), 0);
    for (int y = 0; y < c.height; ++y) {
        std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y * stride);
        for (int x = 0; x < c.width; ++x) {
            const colour want = colour_at(c.formula, x, y);
            if (c.depth == 1) {
                if (want == colour{0, 0, 0}) {
                    // Black is a set bit, highest bit leftmost: x = 10 sets 0x20 in byte 1. White
                    // needs no write, as the buffer starts out zero.
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | 0x80 >> (x % 8));
                }
            } else if (c.depth == 8) {
                // Any channel would do, since the grey formula makes all three equal.
                row[x] = want.red;
            } else {
                row[3 * x] = want.blue;
                row[3 * x + 1] = want.green;
                row[3 * x + 2] = want.red;
            }
        }
    }
    return pixels;
}

// Rows run from the top with three bytes a pixel and no padding, so pixel (x, y) starts at 3 * (y
// * width + x).
struct rgb_image {
    int width = 0, height = 0;
    test::bytes rgb;
};

// A binary PPM (P6, maxval 255) as both peers write it.
std::optional<rgb_image> read_ppm(const std::string& path) {
    const test::bytes content = test::read_whole_file(path);
    std::size_t at = 0;
    // Skips whitespace, reads digits and leaves the position on the byte after them. Where no
    // digit follows, at a comment or at the end, it returns 0, which the checks on the maximum
    // value and the size then turn down.
    auto next_number = [&]() {
        while (at < content.size() && std::isspace(content[at]) != 0) {
            ++at;
        }
        int value = 0;
        while (at < content.size() && std::isdigit(content[at]) != 0) {
            value = value * 10 + (content[at++] - '0');
        }
        return value;
    };
    if (content.size() < 2 || content[0] != 'P' || content[1] != '6') {
        return std::nullopt;
    }
    at = 2;
    rgb_image image;
    image.width = next_number();
    image.height = next_number();
    // Other maximum values would scale the samples differently, and above 255 each would take two
    // bytes.
    if (next_number() != 255) {
        return std::nullopt;
    }
    // Exactly one byte is skipped, not all whitespace: a first pixel of value 10 or 32 would
    // otherwise be lost as if it were a separator.
    ++at;  // the single whitespace byte before the pixels
    // When the file ends right after the header numbers, the position is one past the end; the
    // minimum brings it back, leaving an empty image.
    image.rgb.assign(content.begin() + static_cast<std::ptrdiff_t>(std::min(at, content.size())),
                     content.end());
    return image;
}

// Saves every case with tavbmp, has `to_ppm` decode it and compares.
void check_peer_reads_saved_files(const std::string& to_ppm_command) {
    // The command must take two more arguments, the BMP to read and the PPM to write. Both names
    // are reused for each case, so the exit status has to be checked before the PPM is read, or a
    // leftover from the previous case could be compared.
    test::scratch_dir dir;
    for (const saved_case& c : saved_cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        std::int32_t stride = 0;
        const std::vector<std::uint8_t> pixels = caller_image(c, stride);
        const std::string bmp = dir.path("saved.bmp");
        const std::string ppm = dir.path("decoded.ppm");
        ASSERT_EQ(save_bmp(bmp.c_str(), pixels.data(), c.width, c.height, 300, c.depth, stride),
                  BMP_OK);
        const std::string command = to_ppm_command + " " + quoted(bmp) + " " + quoted(ppm);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::optional<rgb_image> decoded = read_ppm(ppm);
        ASSERT_TRUE(decoded.has_value()) << "not a binary PPM: " << ppm;
        // The dimensions and the byte count are settled before the loops, which index the decoded
        // bytes without further checks.
        ASSERT_EQ(decoded->width, c.width);
        ASSERT_EQ(decoded->height, c.height);
        ASSERT_EQ(decoded->rgb.size(), static_cast<std::size_t>(3 * c.width * c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* got =
                    decoded->rgb.data() + 3 * static_cast<std::size_t>(y * c.width + x);
                ASSERT_EQ((colour{got[0], got[1], got[2]}), colour_at(c.formula, x, y))
                    << "x " << x << ", y " << y;
            }
        }
    }
}

// The Python that has Pillow: $TAVBMP_PYTHON, python3, or the system's own.
std::optional<std::string> python_with_pillow() {
    // Candidates are tried in order, and one counts only if it can really import Pillow. So a
    // python3 on the path without Pillow falls through to /usr/bin/python3, and an unusable
    // TAVBMP_PYTHON does not stop the search.
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("TAVBMP_PYTHON")) {
        candidates.emplace_back(chosen);
    }
    candidates.insert(candidates.end(), {"python3", "/usr/bin/python3"});
    for (const std::string& python : candidates) {
        if (runs(quoted(python) + " -c 'import PIL.Image'")) {
            return python;
        }
    }
    return std::nullopt;
}

// Both peers are run through a POSIX shell; the Windows build checks the other direction only.
#ifdef _WIN32
#define TAVBMP_SKIP_WITHOUT_SHELL() GTEST_SKIP() << "peers are run by the Linux build"
#else
// An empty statement that accepts the semicolon after the macro. The skipping form returns from
// the function it stands in, so it has to be used directly in a test body.
#define TAVBMP_SKIP_WITHOUT_SHELL() static_cast<void>(0)
#endif

TEST(PeersReadSavedFiles, Pillow) {
    TAVBMP_SKIP_WITHOUT_SHELL();
    const std::optional<std::string> python = python_with_pillow();
    if (!python) {
        GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil): "
                        "files saved by tavbmp were not decoded with it";
    }
    // The script sits in single quotes for the shell, so its own strings use double quotes.
    // Converting to RGB makes bilevel and grey images come out as three bytes a pixel, the only
    // form read_ppm takes.
    check_peer_reads_saved_files(
        quoted(*python) +
        " -c 'import sys; from PIL import Image; "
        "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")'");
}

// BGRA and RGBA saved at 32 bits: Pillow gives back every byte, alpha too
// (transparent pixels keep their colour).
TEST(PeersReadSavedFiles, PillowReadsAlpha) {
    TAVBMP_SKIP_WITHOUT_SHELL();
    const std::optional<std::string> python = python_with_pillow();
    if (!python) {
        GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil): "
                        "32-bit files saved by tavbmp were not decoded with it";
    }
    test::scratch_dir dir;
    constexpr int width = 7, height = 3;
    std::vector<std::uint8_t> rgba(4 * width * height);
    for (std::size_t k = 0; k < rgba.size(); ++k) {
        rgba[k] = static_cast<std::uint8_t>(k * 37 + 5);
    }
    // The pattern alone does not promise the extremes: the first pixel becomes fully transparent
    // and the second fully opaque.
    rgba[3] = 0, rgba[7] = 255;  // alpha at both ends
    for (const std::int32_t layout : {BMP_LAYOUT_BGRA, BMP_LAYOUT_RGBA}) {
        SCOPED_TRACE(layout == BMP_LAYOUT_BGRA ? "BGRA" : "RGBA");
        std::vector<std::uint8_t> pixels = rgba;
        // Swapping the first and third byte of each pixel turns RGBA into BGRA. The original stays
        // untouched, as it is what both layouts must decode to.
        if (layout == BMP_LAYOUT_BGRA) {
            for (std::size_t k = 0; k < pixels.size(); k += 4) {
                std::swap(pixels[k], pixels[k + 2]);
            }
        }
        const std::string bmp = dir.path("saved.bmp");
        const std::string raw = dir.path("decoded.rgba");
        ASSERT_EQ(save_BMP_image(bmp.c_str(), pixels.data(), width, height, 96, layout, 0), BMP_OK);
        // The script asserts the mode because a reader that dropped the alpha would otherwise
        // write plain RGB; a failed assert makes Python exit nonzero. The output is bare pixel
        // bytes, with no header to parse.
        const std::string command =
            quoted(*python) +
            " -c 'import sys; from PIL import Image; image = Image.open(sys.argv[1]); "
            "assert image.mode == \"RGBA\", image.mode; "
            "open(sys.argv[2], \"wb\").write(image.tobytes())' " +
            quoted(bmp) + " " + quoted(raw);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(test::read_whole_file(raw), rgba);
    }
}

// Palette files of 1, 4 and 8 bits, plain and run-length coded, with short
// palettes, and 16-bit 5-6-5 and 5-5-5 files: Pillow gives the pixels the
// palette or the stored fields say. Pillow widens a field of n bits by
// truncating, q * 255 / (2^n - 1); every file goes through one interpreter.
TEST(PeersReadSavedFiles, PillowReadsPaletteAndSixteenBitFiles) {
    TAVBMP_SKIP_WITHOUT_SHELL();
    const std::optional<std::string> python = python_with_pillow();
    if (!python) {
        GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil): "
                        "palette and 16-bit files saved by tavbmp were not decoded with it";
    }
    test::scratch_dir dir;
    constexpr int width = 37, height = 5;
    struct saved_file {
        std::string bmp;
        test::bytes rgb;  // what Pillow must give
    };
    std::vector<saved_file> files;
    // Indices: a run, a stretch of different ones and pairs in every row.
    std::vector<std::uint8_t> indices(width * height);
    // Row 2 holds twelve 2s, then 86, 93 and so on up to 170, then 12, 13, 13, 14, 14 up to 18.
    // The run-length coder thus meets a long run, a stretch without repeats and short runs in one
    // row.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            indices[y * width + x] = static_cast<std::uint8_t>(x < 12   ? y
                                                               : x < 25 ? x * 7 + y
                                                                        : x / 2);
        }
    }
    struct palette_case {
        std::int32_t bits, entries, compression;
    };
    // Several palettes are shorter than the depth allows, such as 5 entries at 4 bits.
    const palette_case palette_cases[] = {
        {1, 2, BMP_COMPRESSION_NONE},   {4, 5, BMP_COMPRESSION_NONE}, {4, 16, BMP_COMPRESSION_RLE},
        {4, 3, BMP_COMPRESSION_RLE},    {8, 7, BMP_COMPRESSION_RLE},  {8, 256, BMP_COMPRESSION_RLE},
        {8, 200, BMP_COMPRESSION_NONE},
    };
    for (const palette_case& c : palette_cases) {
        std::vector<std::uint8_t> palette(4 * static_cast<std::size_t>(c.entries));
        for (std::size_t k = 0; k < palette.size(); ++k) {
            palette[k] = static_cast<std::uint8_t>(k * 41 + 9);
        }
        std::vector<std::uint8_t> within(indices.size());
        // The number in the name keeps the files apart; they must all still exist when the single
        // interpreter opens them at the end.
        saved_file file{dir.path("palette" + std::to_string(files.size()) + ".bmp"), {}};
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // The remainder keeps each index inside the palette, 86 becoming 1 with 5 entries, and
            // equal neighbours stay equal, so runs survive. The highest index is 172, so palettes
            // of 200 and 256 entries leave them unchanged.
            within[i] = static_cast<std::uint8_t>(indices[i] % c.entries);
            const std::uint8_t* entry = palette.data() + 4 * within[i];
            // Entries are stored blue, green, red and a fourth byte that is not a colour: the
            // first one, 9, 50, 91, 132, must decode to red 91, green 50, blue 9.
            file.rgb.insert(file.rgb.end(), {entry[2], entry[1], entry[0]});
        }
        ASSERT_EQ(save_BMP_indexed(file.bmp.c_str(), within.data(), width, height, 96, 0,
                                   palette.data(), c.entries, c.bits, c.compression),
                  BMP_OK);
        files.push_back(file);
    }
    std::vector<std::uint8_t> rgb(3 * width * height);
    for (std::size_t k = 0; k < rgb.size(); ++k) {
        rgb[k] = static_cast<std::uint8_t>(k * 29 + 3);
    }
    for (const std::int32_t format : {BMP_SAVE_565, BMP_SAVE_555}) {
        saved_file file{dir.path("sixteen" + std::to_string(format) + ".bmp"), {}};
        for (std::size_t k = 0; k < rgb.size(); ++k) {
            // Only green, the middle byte of each pixel, gets 6 bits, and only in 5-6-5.
            const int bits = format == BMP_SAVE_565 && k % 3 == 1 ? 6 : 5;
            const int most = (1 << bits) - 1;
            // Rounds to the nearest level when narrowing, then truncates when widening: 100 at 5
            // bits is stored as 12 and comes back as 98, at 6 bits as 25 and comes back as 101.
            const int stored = (rgb[k] * most + 127) / 255;
            file.rgb.push_back(static_cast<std::uint8_t>(stored * 255 / most));
        }
        ASSERT_EQ(save_BMP_image16(file.bmp.c_str(), rgb.data(), width, height, 96, BMP_LAYOUT_RGB,
                                   0, format),
                  BMP_OK);
        files.push_back(file);
    }
    // The line break inside the script is needed, since Python does not accept a for statement
    // after a semicolon. Each result goes beside its source, under the same name with .rgb added.
    std::string command = quoted(*python) +
                          " -c 'import sys; from PIL import Image\n"
                          "for name in sys.argv[1:]: "
                          "open(name + \".rgb\", \"wb\").write("
                          "Image.open(name).convert(\"RGB\").tobytes())'";
    for (const saved_file& file : files) {
        command += " " + quoted(file.bmp);
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const saved_file& file : files) {
        EXPECT_EQ(test::read_whole_file(file.bmp + ".rgb"), file.rgb) << file.bmp;
    }
}

TEST(PeersReadSavedFiles, ImageMagick) {
    TAVBMP_SKIP_WITHOUT_SHELL();
    // The first name that runs is used and the other is not tried. In the command below, sh -c
    // hands the two appended paths to the script as $0 and $1, and -depth 8 asks for the maximum
    // value of 255 that read_ppm insists on.
    for (const char* tool : {"magick", "convert"}) {
        if (runs(std::string(tool) + " -version")) {
            // BMP: and ppm: name the formats whatever the files are called.
            check_peer_reads_saved_files(std::string("sh -c '") + tool +
                                         " \"BMP:$0\" -depth 8 \"ppm:$1\"'");
            // Leaves the test here, whether the comparison passed or failed, so that the skip
            // after the loop is reached only when neither tool runs.
            return;
        }
    }
    GTEST_SKIP() << "ImageMagick is not installed (Debian package imagemagick): "
                    "files saved by tavbmp were not decoded with it";
}

}  // namespace
}  // namespace tavbmp::interop

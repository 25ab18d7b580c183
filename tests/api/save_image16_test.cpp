// save_BMP_image16 and save_BMP_image16_mem: any colour layout into 16-bit
// 5-6-5 files (a 40-byte header, BI_BITFIELDS and three masks) and 5-5-5
// files (BI_RGB). Each channel v is stored as round(v * (2^n - 1) / 255) and
// read back as round(that * 255 / (2^n - 1)); alpha is dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_calls.h"
#include "support/last_error.h"

namespace tavbmp::test {
namespace {

// Planted in the size cell before a call: if it is still there afterwards, the call did not write
// the cell.
constexpr std::size_t size_unset = 12345;
// Set before calls so that their effect on the last-error code shows: a successful file save turns
// it into 0, a refused one into invalid_parameter, and a refused memory save leaves it.
constexpr last_error_code caller_error = some_error;

std::uint32_t u32_at(const bytes& file, std::size_t at) {
    // Lowest byte first, and at + 3 must lie inside the file: bytes 00 F8 00 00 give 0xF800.
    return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                      file[at + 3] << 24);
}

// A channel through a field of `bits` bits and back, as the documentation states it.
std::uint8_t through_field(std::uint8_t value, int bits) {
    // With 5 bits most is 31: 100 is stored as round(12.16) = 12 and comes back as round(98.71) =
    // 99. With 6 bits it is 63, and 100 goes through 25 to 101. 0 and 255 come back unchanged.
    // Both most and 255 are odd, so no quotient ends in exactly one half and the rule for ties
    // never matters.
    const double most = (1 << bits) - 1;
    const double stored = std::round(value * most / 255);
    return static_cast<std::uint8_t>(std::lround(stored * 255 / most));
}

// Every value of every channel: pixel i of a row holds i, i * 3 and i * 7
// in its three channels, and alpha that must not matter.
bytes pixels_for(std::int32_t width, std::int32_t height, std::int32_t layout, std::int32_t step) {
    const std::size_t pixel = layout_bytes(layout);
    // The bytes between rows stay 0xEE, so a save that took them for pixels shows up when the
    // pixels are read back.
    bytes buffer(static_cast<std::size_t>(step) * static_cast<std::size_t>(height), 0xEE);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* at = buffer.data() + static_cast<std::size_t>(y) * step + x * pixel;
            // Wraps at 256: a 16 by 16 image numbers its pixels 0 to 255, each once.
            const auto i = static_cast<std::uint8_t>(y * width + x);
            for (std::size_t k = 0; k < pixel; ++k) {
                // Modulo 256, so pixel 100 holds 100, 45, 246 and, with a fourth byte, 191. The
                // factors 1, 3, 5 and 7 are odd, so over 256 pixels in a row each byte position
                // takes every value once.
                at[k] = static_cast<std::uint8_t>(i * (2 * k + 1) + k);
            }
        }
    }
    return buffer;
}

// The pixel's red, green and blue in the caller's layout.
void channels_of(const std::uint8_t* pixel, std::int32_t layout, std::uint8_t rgb[3]) {
    switch (layout) {
        // A grey byte stands for all three channels, yet 5-6-5 files can return it unevenly: 100
        // comes back as 99, 101, 99.
        case BMP_LAYOUT_GRAY: rgb[0] = rgb[1] = rgb[2] = pixel[0]; break;
        case BMP_LAYOUT_BGR:
        case BMP_LAYOUT_BGRA: rgb[0] = pixel[2], rgb[1] = pixel[1], rgb[2] = pixel[0]; break;
        default: rgb[0] = pixel[0], rgb[1] = pixel[1], rgb[2] = pixel[2]; break;
    }
}

class SaveImage16 : public ::testing::Test {
protected:
    scratch_dir dir;
};

TEST_F(SaveImage16, ReadBackGivesTheDocumentedValues) {
    for (const std::int32_t format : {BMP_SAVE_565, BMP_SAVE_555}) {
        const int green_bits = format == BMP_SAVE_565 ? 6 : 5;
        for (const std::int32_t layout : all_layouts) {
            // Two-byte pixels make odd widths need 2 bytes of padding per row and even widths
            // none.
            for (const std::int32_t width : {1, 2, 3, 16, 17}) {
                const std::string name = std::string(format == BMP_SAVE_565 ? "5-6-5" : "5-5-5") +
                                         " from " + layout_name(layout) + ", width " +
                                         std::to_string(width);
                constexpr std::int32_t height = 16;
                const auto row = static_cast<std::int32_t>(width * layout_bytes(layout));
                // Three bytes more than a row, so a save that ignored the step would take wrong
                // pixels from the second row on.
                const std::int32_t step = row + 3;
                const bytes pixels = pixels_for(width, height, layout, step);
                const std::string path = dir.path("sixteen.bmp");
                set_save_error(caller_error);
                ASSERT_EQ(save_BMP_image16(path.c_str(), pixels.data(), width, height, 300, layout,
                                           step, format),
                          0)
                    << name;
                EXPECT_EQ(save_error(), 0) << name;
                const bytes file = read_whole_file(path);
                std::size_t size = size_unset;
                // With no buffer and capacity 0 the call is a question: it fails with
                // BMP_ERR_CAPACITY but fills in the size.
                ASSERT_EQ(save_BMP_image16_mem(nullptr, 0, &size, pixels.data(), width, height, 300,
                                               layout, step, format),
                          BMP_ERR_CAPACITY)
                    << name;
                ASSERT_EQ(size, file.size()) << name;
                bytes in_memory(size);
                // A capacity of exactly the file's size has to be enough.
                ASSERT_EQ(save_BMP_image16_mem(in_memory.data(), size, &size, pixels.data(), width,
                                               height, 300, layout, step, format),
                          0)
                    << name;
                EXPECT_EQ(in_memory, file) << name << ": not the bytes of the file";

                // The headers: 40 bytes, then the masks of 5-6-5 files.
                const std::uint32_t offset = format == BMP_SAVE_565 ? 66 : 54;
                // Rows are rounded up to 4 bytes: 17 pixels take 34, so 36, and 16 rows take 576.
                // After 14 + 40 header bytes, and 12 of masks in 5-6-5, that makes files of 630
                // and 642 bytes.
                const std::uint32_t rows = static_cast<std::uint32_t>((2 * width + 3) / 4 * 4) *
                                           static_cast<std::uint32_t>(height);
                EXPECT_EQ(file.size(), offset + rows) << name;
                EXPECT_EQ(u32_at(file, 10), offset) << name;
                EXPECT_EQ(u32_at(file, 14), 40u) << name;
                // Two 16-bit fields read at once: one plane in the low half, 16 bits per pixel in
                // the high half.
                EXPECT_EQ(u32_at(file, 26), 1u | 16u << 16) << name;
                EXPECT_EQ(u32_at(file, 30), format == BMP_SAVE_565 ? 3u : 0u) << name;
                // In a 5-5-5 file byte 54 already belongs to the pixels, so there are no masks to
                // check.
                if (format == BMP_SAVE_565) {
                    EXPECT_EQ(u32_at(file, 54), 0xF800u) << name;
                    EXPECT_EQ(u32_at(file, 58), 0x07E0u) << name;
                    EXPECT_EQ(u32_at(file, 62), 0x001Fu) << name;
                }

                // The file is read as RGB whatever layout was saved, with tight rows, so pixel x,
                // y starts at 3 * (y * width + x).
                const image_call read = read_image_memory(
                    file.data(), file.size(),
                    {bmp_image_size(width, height, BMP_LAYOUT_RGB, 0), BMP_LAYOUT_RGB});
                ASSERT_EQ(read.status, 0) << name;
                for (std::int32_t y = 0; y < height; ++y) {
                    for (std::int32_t x = 0; x < width; ++x) {
                        std::uint8_t given[3];
                        channels_of(pixels.data() + static_cast<std::size_t>(y) * step +
                                        x * layout_bytes(layout),
                                    layout, given);
                        const std::uint8_t* got =
                            read.buffer.data() + 3 * (static_cast<std::size_t>(y) * width + x);
                        const bytes expected = {through_field(given[0], 5),
                                                through_field(given[1], green_bits),
                                                through_field(given[2], 5)};
                        ASSERT_EQ(bytes(got, got + 3), expected)
                            << name << ": pixel " << x << ", " << y;
                    }
                }
            }
        }
    }
}

// Refused before a file is created or touched, with the code of an invalid
// parameter; the memory form writes nothing.
TEST_F(SaveImage16, RefusesBeforeCreatingAFile) {
    struct refused_case {
        const char* name;
        std::int32_t width, height, layout, format;
        bool no_pixels = false;
        std::int32_t dpi = 96;
    };
    // The size case is just over the limit: rows of 65536 two-byte pixels take 131072 bytes, and
    // 32769 of them 4295098368, which is one row more than 2^32.
    const refused_case refused[] = {
        {"format 0", 2, 2, BMP_LAYOUT_RGB, 0},
        {"format 3", 2, 2, BMP_LAYOUT_RGB, 3},
        {"layout 0", 2, 2, 0, BMP_SAVE_565},
        {"layout INDEX", 2, 2, BMP_LAYOUT_INDEX, BMP_SAVE_565},
        {"layout 7", 2, 2, 7, BMP_SAVE_555},
        {"negative width", -1, 2, BMP_LAYOUT_RGB, BMP_SAVE_565},
        {"negative height", 2, -1, BMP_LAYOUT_RGB, BMP_SAVE_565},
        {"no pixels", 2, 2, BMP_LAYOUT_BGRA, BMP_SAVE_565, true},
        {"past 4 GiB", 65536, 32769, BMP_LAYOUT_GRAY, BMP_SAVE_555},
        {"a resolution past 2^31 - 1 pixels per metre", 2, 2, BMP_LAYOUT_RGB, BMP_SAVE_565, false,
         0x7FFFFFFF},
    };
    const bytes pixels(64, 0x55);  // one small image stands for any: nothing of it is read
    for (const refused_case& c : refused) {
        const std::uint8_t* given = c.no_pixels ? nullptr : pixels.data();
        const std::string path = dir.path("refused.bmp");
        set_save_error(caller_error);
        EXPECT_EQ(
            save_BMP_image16(path.c_str(), given, c.width, c.height, c.dpi, c.layout, 0, c.format),
            BMP_ERR_FILE)
            << c.name;
        EXPECT_EQ(save_error(), invalid_parameter) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name << ": a file was created";
        // Room enough for a 2 by 2 image, so those refusals cannot come from a lack of capacity.
        bytes out = untouched_buffer(4096);
        std::size_t size = size_unset;
        set_save_error(caller_error);
        EXPECT_EQ(save_BMP_image16_mem(out.data(), 4096, &size, given, c.width, c.height, c.dpi,
                                       c.layout, 0, c.format),
                  BMP_ERR_FILE)
            << c.name << ", in memory";
        // Unlike a buffer that is too small, invalid arguments leave the size cell alone.
        EXPECT_EQ(size, size_unset) << c.name << ", in memory";
        EXPECT_EQ(out, untouched_buffer(4096)) << c.name << ", in memory";
        EXPECT_EQ(save_error(), caller_error) << c.name << ", in memory";
    }
}

}  // namespace
}  // namespace tavbmp::test

// Files written by Pillow and ImageMagick (tests/data/, see its README) load
// with the pixels they were drawn with.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interop/fixture_pixels.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::interop {
namespace {

// What a fixture must turn out to be. The depth is the one stored in the file, not the one
// delivered, and header_bytes is the size of the header that follows the 14-byte file header.
struct peer_file {
    const char* name;
    pixel_formula formula;
    std::int32_t width, height, depth;
    std::uint32_t header_bytes;
};

// One row per file in tests/data/, as tests/data/make_fixtures.py made them.
const peer_file peer_files[] = {
    {"pil_1_w13.bmp", pixel_formula::mono, 13, 5, 1, 40},
    {"pil_8grey_w7.bmp", pixel_formula::grey, 7, 4, 8, 40},
    {"pil_8pal_w33.bmp", pixel_formula::palette64, 33, 3, 8, 40},
    {"pil_24_w1.bmp", pixel_formula::rgb, 1, 6, 24, 40},
    {"pil_24_w13.bmp", pixel_formula::rgb, 13, 4, 24, 40},
    {"im_1_v3_w33.bmp", pixel_formula::mono, 33, 3, 1, 40},
    {"im_4_v3_w7.bmp", pixel_formula::palette16, 7, 5, 4, 40},
    {"im_8_v3_w13.bmp", pixel_formula::palette64, 13, 4, 8, 40},
    {"im_24_v3_w7.bmp", pixel_formula::rgb, 7, 3, 24, 40},
    {"im_1_v4_w7.bmp", pixel_formula::mono, 7, 4, 1, 108},
    {"im_4_v4_w13.bmp", pixel_formula::palette16, 13, 3, 4, 108},
    {"im_8_v4_w33.bmp", pixel_formula::palette64, 33, 2, 8, 108},
    {"im_24_v4_w13.bmp", pixel_formula::rgb, 13, 3, 24, 108},
    {"im_1_v5_w1.bmp", pixel_formula::mono, 1, 5, 1, 124},
    {"im_4_v5_w33.bmp", pixel_formula::palette16, 33, 3, 4, 124},
    {"im_8_v5_w7.bmp", pixel_formula::palette64, 7, 4, 8, 124},
    {"im_24_v5_w33.bmp", pixel_formula::rgb, 33, 2, 24, 124},
};

std::string data_path(const char* name) {
    return std::string(TAVBMP_TEST_DATA_DIR) + "/" + name;
}

// The size is the first field after the 14-byte file header, four bytes with the lowest first, so
// 108 is stored as 6C 00 00 00. A file too short to hold it gives 0, which matches no row of the
// table.
std::uint32_t header_size_of(const std::string& path) {
    const test::bytes content = test::read_whole_file(path);
    return content.size() < 18 ? 0
                               : static_cast<std::uint32_t>(content[14] | content[15] << 8 |
                                                            content[16] << 16 | content[17] << 24);
}

// The checks go from cheap to detailed: the right fixture, its header, the guard bytes, then each
// pixel. An ASSERT that fails ends the whole test, so later fixtures are not looked at; the trace
// names the one that failed.
TEST(PeerFiles, LoadWithTheirKnownPixels) {
    constexpr std::uint8_t guard = 0xCD;
    constexpr std::size_t guard_bytes = 64;
    for (const peer_file& file : peer_files) {
        SCOPED_TRACE(file.name);
        const std::string path = data_path(file.name);
        // Without this, a fixture regenerated with another header could still load with the right
        // pixels, and the table would claim a header size that is no longer tested.
        ASSERT_EQ(header_size_of(path), file.header_bytes) << "the fixture is not the one listed";

        bmp_info info{};
        ASSERT_EQ(read_BMP_header(path.c_str(), &info), BMP_OK);
        EXPECT_EQ(info.width, file.width);
        EXPECT_EQ(info.height, file.height);
        EXPECT_EQ(info.bits_per_pixel, file.depth);

        const bool mono = file.depth == 1;
        // Bilevel rows come packed and unpadded, so 13 columns take 2 bytes. The other depths, 4
        // and 8 bits included, come as three bytes a pixel with rows padded to four: 13 columns
        // need 39 bytes and take 40.
        const std::size_t row_bytes =
            static_cast<std::size_t>(mono ? (file.width + 7) / 8 : 4 * ((3 * file.width + 3) / 4));
        const std::size_t buffer_bytes = row_bytes * static_cast<std::size_t>(file.height);
        // The tail beyond the image is filled with a known value and must keep it, which exposes a
        // write of up to 64 bytes too far.
        std::vector<std::uint8_t> pixels(buffer_bytes + guard_bytes, guard);
        std::int32_t width = 0;
        std::int32_t height = 0;
        ASSERT_EQ(read_BMP_file(path.c_str(), pixels.data(), &width, &height), BMP_OK);
        EXPECT_EQ(width, file.width);
        EXPECT_EQ(height, file.height);
        for (std::size_t k = buffer_bytes; k < pixels.size(); ++k) {
            ASSERT_EQ(pixels[k], guard) << "written past the buffer at byte " << k;
        }
        for (int y = 0; y < file.height; ++y) {
            // Row 0 of the buffer is the top of the image, matching the formulas' y.
            const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * row_bytes;
            for (int x = 0; x < file.width; ++x) {
                const colour want = colour_at(file.formula, x, y);
                if (mono) {
                    // The leftmost pixel is the highest bit, and a set bit means black: x = 10 is
                    // read from byte 1, shifted down by 5.
                    const bool black = (row[x / 8] >> (7 - x % 8) & 1) != 0;
                    ASSERT_EQ(black, (want == colour{0, 0, 0})) << "x " << x << ", y " << y;
                } else {
                    // Pixels are delivered blue first, so the three bytes are read backwards to
                    // make a red, green, blue colour.
                    const colour got{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
                    ASSERT_EQ(got, want) << "x " << x << ", y " << y;
                }
            }
        }
    }
}

// The set covers every loaded depth with every header size the peers write,
// and no file in tests/data/ goes unchecked.
TEST(PeerFiles, CoverEveryDepthAndHeaderSizeAndAreAllListed) {
    // Pairs, not separate sets of depths and sizes: a 4-bit file with one header size must not
    // stand in for the others.
    std::set<std::pair<std::int32_t, std::uint32_t>> covered;
    std::set<std::string> listed;
    for (const peer_file& file : peer_files) {
        covered.insert({file.depth, file.header_bytes});
        listed.insert(file.name);
    }
    // Twelve combinations must each have at least one fixture, so dropping a row that alone covers
    // a pair fails here.
    for (const std::int32_t depth : {1, 4, 8, 24}) {
        for (const std::uint32_t header_bytes : {40U, 108U, 124U}) {
            EXPECT_TRUE(covered.count({depth, header_bytes}) == 1)
                << "no " << depth << "-bit file with a " << header_bytes << "-byte header";
        }
    }
    // The opposite direction: a .bmp file put in the folder without a table row fails too. Files
    // with other extensions are passed over, and subfolders are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(TAVBMP_TEST_DATA_DIR)) {
        if (entry.path().extension() == ".bmp") {
            EXPECT_TRUE(listed.count(entry.path().filename().string()) == 1)
                << entry.path().filename() << " is not in the table";
        }
    }
}

}  // namespace
}  // namespace tavbmp::interop

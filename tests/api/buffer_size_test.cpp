// bmp_buffer_size: the sizes of the caller's buffer that read_BMP_file
// documents (depth 1: ((width + 7) / 8) * height; depths 4, 8 and 24:
// 4 * ((3 * width + 3) / 4) * height), 0 for anything it does not place, and
// exactly what a bounded load needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/bmp_builder.h"
#include "support/reader_calls.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

// One row serves both tests below. The expected size is 64 bits wide, so it compares without
// narrowing, and 0 stands for a size that must not be given.
struct size_case {
    const char* name;
    std::int32_t depth, width, height;
    std::uint64_t bytes;
};

// The limit is 2^31 - 1 bytes for the whole buffer, so several cases sit just on either side of
// it: a 24-bit row of width 1 takes 4 bytes, 536870911 of them give 2147483644, and one row more
// gives 2^31 and so 0. The height 1073741825 is there because 4 times it is 2^32 + 4, which 32-bit
// arithmetic would wrap to a plausible 4.
const size_case size_cases[] = {
    {"1-bit single pixel", 1, 1, 1, 1},
    {"1-bit width 8", 1, 8, 3, 3},
    {"1-bit width 9 takes a second byte", 1, 9, 2, 4},
    {"1-bit width 33", 1, 33, 5, 25},
    {"4-bit width 1 pads to 4", 4, 1, 1, 4},
    {"4-bit width 2 pads to 8", 4, 2, 3, 24},
    {"4-bit width 3 pads to 12", 4, 3, 2, 24},
    {"4-bit width 4 needs no padding", 4, 4, 1, 12},
    {"8-bit width 5", 8, 5, 2, 32},
    {"8-bit width 7", 8, 7, 1, 24},
    {"24-bit width 1", 24, 1, 7, 28},
    {"24-bit 640 x 480", 24, 640, 480, 921600},
    {"1-bit of 2^31 - 1 bytes", 1, 1, 0x7FFFFFFF, 0x7FFFFFFF},
    {"24-bit of 2^31 - 4 bytes", 24, 1, 536870911, 2147483644},
    {"24-bit row of 2^31 - 4 bytes", 24, 715827881, 1, 2147483644},
    {"1-bit of 2^31 bytes", 1, 0x7FFFFFFF, 8, 0},
    {"24-bit of 2^31 bytes", 24, 1, 536870912, 0},
    {"24-bit row of 2^31 bytes", 24, 715827882, 1, 0},
    {"4-bit caller row of 2^31 bytes, its file row far smaller", 4, 715827882, 1, 0},
    {"24-bit widest row", 24, 0x7FFFFFFF, 1, 0},
    {"24-bit of 2^32 + 4 bytes, 4 in 32 bits", 24, 1, 1073741825, 0},
    {"width 0", 24, 0, 5, 0},
    {"height 0", 24, 5, 0, 0},
    {"negative width", 24, -5, 2, 0},
    {"negative width, top-down", 24, -5, -2, 0},
    {"top-down", 24, 5, -2, 0},
    {"top-down 1-bit", 1, 8, -0x7FFFFFFF - 1, 0},
    {"depth 2 is not loaded", 2, 5, 2, 0},
    {"depth 16 is not loaded", 16, 5, 2, 0},
    {"depth 32 is not loaded", 32, 5, 2, 0},
    {"depth 0 is not loaded", 0, 5, 2, 0},
    {"depth -24 is not loaded", -24, 5, 2, 0},
};

TEST(BmpBufferSize, IsTheDocumentedSizeOrZero) {
    for (const auto& c : size_cases) {
        const bmp_info info = {c.width, c.height, c.depth, 72, c.height};
        EXPECT_EQ(std::uint64_t{bmp_buffer_size(&info)}, c.bytes) << c.name;
    }
    EXPECT_EQ(bmp_buffer_size(nullptr), 0u);
}

// The small sizes as images: the size loads, one byte less does not.
TEST(BmpBufferSize, IsExactlyWhatTheLoadNeeds) {
    for (const auto& c : size_cases) {
        // Cases expecting 0 have nothing to load, and the cap of 1048576 bytes keeps the test from
        // building files near 2^31 bytes. The 640 x 480 case, at 921600, still runs.
        if (c.bytes == 0 || c.bytes > (1u << 20)) {
            continue;
        }
        bmp_builder b;
        b.width = c.width;
        b.height = c.height;
        b.bit_count = static_cast<std::uint16_t>(c.depth);
        // Four bytes for each of 2^depth entries: 8 bytes at depth 1, 1024 at depth 8.
        if (c.depth != 24) {
            b.palette.assign(std::size_t{4} << c.depth, 0x33);
        }
        // This is the file's row, not the caller's: 4-bit width 3 is 12 bits, padded to 4 bytes
        // here, while its loaded row takes 12.
        const auto row =
            static_cast<std::size_t>(4 * ((std::int64_t{c.width} * c.depth + 31) / 32));
        b.pixels.assign(row * static_cast<std::size_t>(c.height), 0x5A);
        const bytes file = b.build();
        bmp_info info = unset_record;
        ASSERT_EQ(read_BMP_header_mem(file.data(), file.size(), &info), 0) << c.name;
        const std::size_t size = bmp_buffer_size(&info);
        ASSERT_EQ(std::uint64_t{size}, c.bytes) << c.name;
        EXPECT_EQ(load_memory(file.data(), file.size(), size).status, 0) << c.name;
        // The size has just been matched to a nonzero expectation, so taking 1 from it cannot
        // wrap.
        EXPECT_EQ(load_memory(file.data(), file.size(), size - 1).status, BMP_ERR_CAPACITY)
            << c.name;
    }
}

}  // namespace
}  // namespace tavbmp::test

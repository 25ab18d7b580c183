/*
 * Tests save_bmp from both ends: complete files are compared with bytes assembled by hand, and
 * saved images are read back through read_BMP_header and read_BMP_file. Between these stand the
 * failures, where the return value, the last-error code and the state of the file on disk are
 * checked together. Tests that look at the error code set it to a known value just before the
 * call, because it is shared by everything the test does. The cases that need errno values,
 * /dev/full or page protection are built on systems other than Windows.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/bmp_builder.h"
#include "support/last_error.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tavbmp::test {
namespace {

class SaveBmp : public ::testing::Test {
protected:
    scratch_dir dir;
};

// Lowest byte first, as the format stores numbers: 300 is 0x12C and becomes 2C 01 00 00.
bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// The 54 header bytes this library writes; every field not named is zero.
bytes saved_header(std::uint32_t file_size, std::uint32_t offset, std::int32_t width, std::int32_t height,
                   std::uint8_t depth, std::uint32_t ppm, std::uint32_t colours) {
    bytes h = {'B', 'M'};
    // The order is that of the file: 2 bytes of signature, 12 of file header, then the 40-byte
    // info header that starts with its own size. The resolution stands twice, across and down.
    for (const bytes& part : {le32(file_size), le32(0), le32(offset), le32(40), le32(static_cast<std::uint32_t>(width)),
                              le32(static_cast<std::uint32_t>(height)), bytes{1, 0, depth, 0}, le32(0), le32(0),
                              le32(ppm), le32(ppm), le32(colours), le32(0)}) {
        h.insert(h.end(), part.begin(), part.end());
    }
    return h;
}

// The 256 entries take 1024 bytes, which puts the pixels of an 8-bit file at 54 + 1024 = 1078.
bytes grey_ramp() {
    bytes palette;
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<std::uint8_t>(i);
        palette.insert(palette.end(), {g, g, g, 0});
    }
    return palette;
}

bytes concat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The stride may be wider than a row or negative; `pixels` then also holds the bytes between rows,
// which must not turn up in `file`.
struct save_case {
    const char* name;
    bytes pixels;
    std::int32_t width, height, dpi, depth, stride;
    bytes file;  // the whole file written
};

TEST_F(SaveBmp, WritesExactlyTheseBytes) {
    // Resolutions are cut to whole pixels per metre: 72 / 0.0254 = 2834.6 gives 2834. Rows are
    // padded to 4 bytes, so 33 pixels of 1 bit take 8 bytes and the file 54 + 8 + 8 = 70. The
    // height is positive, so the caller's last row comes first. At 1 bit FF C0 is stored as 00 3F
    // under a palette of black, then white.
    const save_case cases[] = {
        {"24-bit 1x2 at 300 dpi, last caller row first", {1, 2, 3, 4, 5, 6}, 1, 2, 300, 24, 3,
         concat({saved_header(62, 54, 1, 2, 24, 11811, 0), {4, 5, 6, 0, 1, 2, 3, 0}})},
        {"8-bit 5x1: padding is zeros, not the caller's bytes", {9, 8, 7, 6, 5, 0xEE, 0xEE, 0xEE}, 5, 1, 72, 8, 8,
         concat({saved_header(1086, 1078, 5, 1, 8, 2834, 256), grey_ramp(), {9, 8, 7, 6, 5, 0, 0, 0}})},
        {"1-bit 10x1: complemented, bits past the width too", {0xFF, 0xC0}, 10, 1, 0, 1, 2,
         concat({saved_header(66, 62, 10, 1, 1, 0, 2), {0, 0, 0, 0, 255, 255, 255, 0}, {0x00, 0x3F, 0, 0}})},
        {"1-bit 33x1 spans two words", {0x00, 0xFF, 0x0F, 0xF0, 0x80}, 33, 1, 254, 1, 5,
         concat({saved_header(70, 62, 33, 1, 1, 10000, 2), {0, 0, 0, 0, 255, 255, 255, 0},
                 {0xFF, 0x00, 0xF0, 0x0F, 0x7F, 0, 0, 0}})},
        {"24-bit stride wider than the row", {1, 2, 3, 0xEE, 4, 5, 6, 0xEE}, 1, 2, 0, 24, 4,
         concat({saved_header(62, 54, 1, 2, 24, 0, 0), {4, 5, 6, 0, 1, 2, 3, 0}})},
        {"24-bit negative stride walks upward", {1, 2, 3, 4, 5, 6}, 1, 2, 0, 24, -3,
         concat({saved_header(62, 54, 1, 2, 24, 0, 0), {1, 2, 3, 0, 4, 5, 6, 0}})},
        {"width 0 without pixels: headers only", {}, 0, 5, 0, 24, 0, saved_header(54, 54, 0, 5, 24, 0, 0)},
        {"height 0 without pixels: headers and palette only", {}, 7, 0, 0, 8, 7,
         concat({saved_header(1078, 1078, 7, 0, 8, 0, 256), grey_ramp()})},
    };
    // The one case with a negative stride has two rows of 3 bytes, which is why its first row
    // starts at byte 3. Cases without pixels pass a null pointer, which is accepted when width or
    // height is 0.
    for (const auto& c : cases) {
        const std::string file = dir.path("saved.bmp");
        // A negative stride starts from the last row in memory.
        const std::uint8_t* first_row = c.pixels.empty() ? nullptr
                                        : c.stride < 0   ? c.pixels.data() + 3
                                                         : c.pixels.data();
        errno = 0;
        EXPECT_EQ(save_bmp(file.c_str(), first_row, c.width, c.height, c.dpi, c.depth, c.stride), 0) << c.name;
        EXPECT_EQ(read_whole_file(file), c.file) << c.name;
    }
}

// A refused save neither creates, truncates nor writes its file.
TEST_F(SaveBmp, InvalidArgumentsLeaveTheFileAlone) {
    struct refused_case {
        const char* name;
        std::int32_t width, height, dpi, depth;
        bool no_pixels = false;
    };
    // 40000 x 40000 at 24 bits is 4.8 billion bytes, more than the 32-bit file size can state.
    const refused_case cases[] = {
        {"depth 4", 1, 1, 72, 4},           {"depth 16", 1, 1, 72, 16},
        {"depth 0", 1, 1, 72, 0},           {"depth 32", 1, 1, 72, 32},
        {"negative width", -1, 1, 72, 24},  {"negative height", 1, -1, 72, 24},
        {"file past 4 GiB", 40000, 40000, 72, 24},
        {"resolution past 2^31 pixels per metre", 1, 1, 0x7FFFFFFF, 24},
        {"no pixels for 24-bit rows", 4, 4, 300, 24, true},
        {"no pixels for 1-bit rows", 9, 1, 300, 1, true},
    };
    const bytes original = {'k', 'e', 'e', 'p'};
    // 16 bytes are far fewer than some of these sizes describe, so the refusal has to come before
    // any pixel is read.
    const std::uint8_t pixels[16] = {};
    for (const auto& c : cases) {
        const std::uint8_t* source = c.no_pixels ? nullptr : pixels;
        const std::string existing = dir.write("existing.bmp", original);
        const std::string missing = dir.path("missing.bmp");
        // Tried on a file that exists and on one that doesn't: the first must keep its 4 bytes and
        // the second must not appear.
        for (const std::string& file : {existing, missing}) {
            set_save_error(some_error);
            EXPECT_EQ(save_bmp(file.c_str(), source, c.width, c.height, c.dpi, c.depth, 12), -1) << c.name;
            EXPECT_EQ(save_error(), invalid_parameter) << c.name;
        }
        EXPECT_EQ(read_whole_file(existing), original) << c.name;
        EXPECT_FALSE(std::filesystem::exists(missing)) << c.name;
    }
    set_save_error(some_error);
    // All other arguments are valid here, so the refusal is due to the name alone.
    EXPECT_EQ(save_bmp(nullptr, pixels, 1, 1, 72, 24, 4), -1) << "no file name";
    EXPECT_EQ(save_error(), invalid_parameter) << "no file name";
}

TEST_F(SaveBmp, ReplacesALargerFileEntirely) {
    const std::string file = dir.write("existing.bmp", bytes(5000, 0x55));
    const std::uint8_t pixels[3] = {1, 2, 3};
    ASSERT_EQ(save_bmp(file.c_str(), pixels, 1, 1, 0, 24, 3), 0);
    // 54 header bytes and one row of 3 bytes padded to 4; anything larger would mean that part of
    // the 5000 old bytes remained.
    EXPECT_EQ(read_whole_file(file).size(), 58u);
}

#ifndef _WIN32
TEST_F(SaveBmp, SuccessClearsErrnoAndAMissingFolderKeepsTheOpenError) {
    const std::uint8_t pixels[3] = {1, 2, 3};
    // A stale error from earlier work: a successful save has to set errno to 0, not merely leave
    // it as it was.
    errno = EBADF;
    EXPECT_EQ(save_bmp(dir.path("ok.bmp").c_str(), pixels, 1, 1, 72, 24, 3), 0);
    EXPECT_EQ(errno, 0);

    // Captures standard output round the failing call, since the library must report the error
    // through errno without printing anything.
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_bmp(dir.path("no/such/folder.bmp").c_str(), pixels, 1, 1, 72, 24, 3), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Bytes that never reach the disk are a failed save, whether the stream's
// buffer overflows during the rows or only at the final close.
TEST_F(SaveBmp, FullDiskIsAFailureWithEnospc) {
    // Every write to this Linux device fails with ENOSPC, which stands in for a full disk; where
    // it is missing the test is skipped.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    // Sized for the largest case, 2000 pixels of 3 bytes in 300 rows, and shared by the smaller
    // ones.
    const bytes pixels(3 * 2000 * 300, 0x42);
    for (int depth : {1, 8, 24}) {
        // Width 3 gives at most 54 + 300 * 12 = 3654 bytes, which a stream can hold until it is
        // closed; 2000 gives at least 75 kB, which has to be written out along the way.
        for (std::int32_t width : {3, 2000}) {
            const std::int32_t stride = depth == 1 ? (width + 7) / 8 : width * depth / 8;
            errno = 0;
            EXPECT_EQ(save_bmp("/dev/full", pixels.data(), width, 300, 72, depth, stride), -1)
                << depth << "-bit width " << width;
            EXPECT_EQ(errno, ENOSPC) << depth << "-bit width " << width;
        }
    }
}

// A tightly packed image that ends exactly at an unreadable page: only the
// pixel bytes of each row may be read.
TEST_F(SaveBmp, ReadsNoByteBeyondTheLastRowsPixels) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* region = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // Any read in the second page now ends the process, so reading even one byte too far can't go
    // unnoticed.
    ASSERT_EQ(mprotect(region + page, page, PROT_NONE), 0);
    struct packed_case {
        int depth;
        std::int32_t width, stride;
    };
    // Each stride is the bare row length, and none is a multiple of 4. A saver that copied padded
    // rows from the caller would read 1, 3 or 2 bytes past the last row.
    for (const packed_case c : {packed_case{24, 5, 15}, packed_case{8, 5, 5}, packed_case{1, 13, 2}}) {
        const std::int32_t height = 3;
        // Places the last pixel byte right before the protected page: 3 rows of 15 bytes start 45
        // bytes ahead of it.
        std::uint8_t* pixels = region + page - static_cast<std::size_t>(c.stride * height);
        for (std::int32_t k = 0; k < c.stride * height; ++k) {
            pixels[k] = static_cast<std::uint8_t>(k);
        }
        const std::string file = dir.path("packed.bmp");
        EXPECT_EQ(save_bmp(file.c_str(), pixels, c.width, height, 72, c.depth, c.stride), 0) << c.depth;
    }
    // The checks in the loop are EXPECTs, which don't leave the function, so the mapping is
    // released even after a failed save.
    munmap(region, 2 * page);
}
#endif

// What save_bmp writes, both readers read back: the same pixels, the
// resolution truncated once each way.
TEST_F(SaveBmp, RoundTripsThroughBothReaders) {
    struct trip_case {
        int depth;
        std::int32_t width, height;
    };
    for (const trip_case c : {trip_case{1, 1, 1}, trip_case{1, 13, 5}, trip_case{1, 64, 3}, trip_case{8, 1, 2},
                              trip_case{8, 7, 4}, trip_case{24, 1, 3}, trip_case{24, 10, 6}}) {
        // 1-bit rows are rounded up to whole bytes, so 13 pixels take 2.
        const std::int32_t stride = c.depth == 1 ? (c.width + 7) / 8 : c.width * c.depth / 8;
        bytes pixels(static_cast<std::size_t>(stride * c.height));
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            pixels[k] = static_cast<std::uint8_t>(k * 29 + 3);
        }
        const std::string file = dir.path("trip.bmp");
        ASSERT_EQ(save_bmp(file.c_str(), pixels.data(), c.width, c.height, 300, c.depth, stride), 0);

        bmp_info info{};
        ASSERT_EQ(read_BMP_header(file.c_str(), &info), 0);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bits_per_pixel, c.depth);
        // 300 dpi is stored as 11811 pixels per metre, and 11811 * 0.0254 = 299.9994 is cut to 299
        // on the way back.
        EXPECT_EQ(info.resolution, 299);
        EXPECT_EQ(info.height_again, c.height);

        // The reader gives 1-bit images back at 1 bit and the others as 24-bit rows padded to 4
        // bytes: 7 pixels make 21 bytes and a row of 24.
        const std::int32_t loaded_row = c.depth == 1 ? stride : 4 * ((3 * c.width + 3) / 4);
        bytes loaded(static_cast<std::size_t>(loaded_row * c.height), 0xAA);
        std::int32_t width = 0, height = 0;
        ASSERT_EQ(read_BMP_file(file.c_str(), loaded.data(), &width, &height), 0);
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                const auto in = static_cast<std::size_t>(y * stride);
                const auto out = static_cast<std::size_t>(y * loaded_row);
                if (c.depth == 1) {
                    // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of the second
                    // byte. Testing one bit at a time leaves out those past the width, which the
                    // pattern fills as well.
                    const int mask = 0x80 >> (x % 8);
                    ASSERT_EQ(pixels[in + static_cast<std::size_t>(x / 8)] & mask,
                              loaded[out + static_cast<std::size_t>(x / 8)] & mask);
                } else {
                    // For 8-bit images all three channels are compared with the same source byte;
                    // for 24-bit images each has its own.
                    for (int channel = 0; channel < 3; ++channel) {
                        // Grey levels come back as three equal bytes.
                        const auto source = in + static_cast<std::size_t>(c.depth == 8 ? x : 3 * x + channel);
                        ASSERT_EQ(pixels[source], loaded[out + static_cast<std::size_t>(3 * x + channel)])
                            << c.depth << "-bit at " << x << "," << y;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavbmp::test

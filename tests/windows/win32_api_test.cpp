// What only Windows shows of the entry points: the thread's last-error code
// (GetLastError) where POSIX has errno, a full disk seen through Wine, and a
// caller buffer that ends at a page nobody may read.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

// gtest builds a new fixture object for each TEST_F, so each test writes into its own scratch_dir.
class Win32SaveBmp : public ::testing::Test {
protected:
    scratch_dir dir;
};

// Every saver alike: save_bmp, the converting saver, the palette and the
// 16-bit savers.
TEST_F(Win32SaveBmp, SuccessClearsTheLastErrorAndAMissingFolderKeepsTheOpenError) {
    // One 24-bit pixel, packed to a stride of 3 bytes. The two converting calls below pass a
    // stride of 0 with the same bytes.
    const std::uint8_t pixels[3] = {1, 2, 3};
    // The index 0 picks the single palette entry, four bytes long; the indexed saver is told of 1
    // colour.
    const std::uint8_t index = 0, palette[4] = {9, 8, 7, 0};
    // The savers take different arguments, so each is wrapped to need only the file name and one
    // loop can check them all alike.
    struct saver_case {
        const char* what;
        std::function<bmp_status(const char*)> save;
    };
    const saver_case savers[] = {
        {"save_bmp", [&](const char* file) { return save_bmp(file, pixels, 1, 1, 72, 24, 3); }},
        {"save_BMP_image",
         [&](const char* file) {
             return save_BMP_image(file, pixels, 1, 1, 72, BMP_LAYOUT_BGR, 0);
         }},
        {"save_BMP_indexed",
         [&](const char* file) {
             return save_BMP_indexed(file, &index, 1, 1, 72, 0, palette, 1, 8, BMP_COMPRESSION_RLE);
         }},
        {"save_BMP_image16",
         [&](const char* file) {
             return save_BMP_image16(file, pixels, 1, 1, 72, BMP_LAYOUT_BGR, 0, BMP_SAVE_565);
         }},
    };
    for (const saver_case& c : savers) {
        SCOPED_TRACE(c.what);
        // dir.path returns a temporary string. It lives until the whole call ends, so the pointer
        // from c_str() stays valid while the saver runs.
        const auto save = [&](const std::string& file) { return c.save(file.c_str()); };
        // A code other than zero goes in first: if the saver left the code alone, the check for
        // ERROR_SUCCESS would find ERROR_INVALID_HANDLE.
        SetLastError(ERROR_INVALID_HANDLE);
        EXPECT_EQ(save(dir.path("ok.bmp")), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

        // The capture starts before the code is reset because redirecting stdout makes system
        // calls of its own, which may change the thread's last error.
        testing::internal::CaptureStdout();
        SetLastError(ERROR_SUCCESS);
        // Two folder levels are missing, so Windows reports ERROR_PATH_NOT_FOUND. A missing file
        // in an existing folder gives ERROR_FILE_NOT_FOUND, which the readers' test below expects.
        EXPECT_EQ(save(dir.path("no\\such\\folder.bmp")), -1);
        // The code is read before the capture ends, since collecting the output touches files
        // again and could replace it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        // A saver prints nothing when it fails, unlike read_BMP_header and read_BMP_file.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// Wine maps drive Z: to the Unix root, where /dev/full refuses every byte.
// Bytes that never reach the disk fail the save, whether the stream's buffer
// overflows during the rows or only at the final close (a narrow image, or
// run-length codes of a few bytes a row), whichever saver writes them.
TEST_F(Win32SaveBmp, FullDiskIsAFailureWithDiskFull) {
    const char full_device[] = "Z:\\dev\\full";
    // OPEN_EXISTING keeps the probe from creating a file where the device does not exist; it only
    // finds out whether the path opens for writing.
    const HANDLE probe = CreateFileA(full_device, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        GTEST_SKIP() << full_device << " is not available (it exists under Wine only)";
    }
    CloseHandle(probe);
    // Sized for the largest case, 300 rows of 2000 pixels at 3 bytes; the smaller cases read a
    // prefix. One repeated value makes the rows compress well: 2000 equal pixels fit into eight
    // RLE8 runs, 7 x 255 + 215.
    const bytes pixels(3 * 2000 * 300, 0x42);
    const bytes palette(4 * 256, 0x10);
    struct saver_case {
        std::string what;
        std::function<bmp_status(std::int32_t width)> save;
    };
    std::vector<saver_case> savers;
    for (const int depth : {1, 8, 24}) {
        // depth is captured by value because the loop variable is gone when the saver runs later.
        // The buffers are captured by reference and outlive the list.
        savers.push_back(
            {"save_bmp at depth " + std::to_string(depth), [&, depth](std::int32_t width) {
                 // Packed rows without padding: width 3 gives 1, 3 and 9 bytes at depths 1, 8 and
                 // 24, and width 2000 gives 250, 2000 and 6000.
                 const std::int32_t stride = depth == 1 ? (width + 7) / 8 : width * depth / 8;
                 return save_bmp(full_device, pixels.data(), width, 300, 72, depth, stride);
             }});
    }
    for (const std::int32_t compression : {BMP_COMPRESSION_NONE, BMP_COMPRESSION_RLE}) {
        // compression is captured by value for the same reason as depth above.
        savers.push_back(
            {compression == BMP_COMPRESSION_RLE ? "save_BMP_indexed, RLE8" : "save_BMP_indexed",
             [&, compression](std::int32_t width) {
                 return save_BMP_indexed(full_device, pixels.data(), width, 300, 72, 0,
                                         palette.data(), 256, 8, compression);
             }});
    }
    savers.push_back({"save_BMP_image16", [&](std::int32_t width) {
                          return save_BMP_image16(full_device, pixels.data(), width, 300, 72,
                                                  BMP_LAYOUT_BGR, 0, BMP_SAVE_565);
                      }});
    for (const saver_case& c : savers) {
        // At 24 bits, width 3 makes 300 file rows of 12 bytes, 3600 in all, which wait in the
        // stream's buffer until the close. Width 2000 makes 1,800,000 bytes, which overflow it
        // while rows are still being written.
        for (const std::int32_t width : {3, 2000}) {
            SCOPED_TRACE(c.what + ", width " + std::to_string(width));
            // Without this reset, the ERROR_DISK_FULL left by the previous round would satisfy the
            // check even if this save set no code.
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(c.save(width), -1);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        }
    }
}

// A tightly packed image that ends exactly at a page nobody may read: only
// the pixel bytes of each row may be read.
TEST_F(Win32SaveBmp, ReadsNoByteBeyondTheLastRowsPixels) {
    // Protection applies to whole pages, so the page size must come from the system.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    auto* region = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    // VirtualProtect fails without a place to store the old protection, though the value is not
    // used here.
    DWORD previous = 0;
    // From here on, touching region + page or beyond raises an access violation, so reading one
    // byte too many stops the test program instead of passing unnoticed.
    ASSERT_TRUE(VirtualProtect(region + page, page, PAGE_NOACCESS, &previous));
    struct packed_case {
        int depth;
        std::int32_t width, stride;
    };
    // No stride is a multiple of 4, while rows in the file are: 15 becomes 16, 5 becomes 8 and 2
    // becomes 4. A saver that took the padding from the caller's buffer would run into the
    // protected page on the last row in memory.
    for (const packed_case c :
         {packed_case{24, 5, 15}, packed_case{8, 5, 5}, packed_case{1, 13, 2}}) {
        const std::int32_t height = 3;
        // The image is placed backwards from the page boundary. For 24 bits that is 3 x 15 = 45
        // bytes, from region + page - 45 up to the last readable byte.
        std::uint8_t* pixels = region + page - static_cast<std::size_t>(c.stride * height);
        for (std::int32_t k = 0; k < c.stride * height; ++k) {
            pixels[k] = static_cast<std::uint8_t>(k);
        }
        EXPECT_EQ(save_bmp(dir.path("packed.bmp").c_str(), pixels, c.width, height, 72, c.depth,
                           c.stride),
                  0)
            << c.depth;
    }
    // MEM_RELEASE needs the address VirtualAlloc returned and a size of 0; it gives back both
    // pages at once.
    VirtualFree(region, 0, MEM_RELEASE);
}

// The readers never set the code themselves: a failed open leaves its own.
TEST(Win32Readers, AMissingFileLeavesTheOpenError) {
    scratch_dir dir;
    const std::string missing = dir.path("missing.bmp");
    bmp_info info{};
    std::int32_t width = 0, height = 0;
    std::uint8_t pixel[4] = {};
    testing::internal::CaptureStdout();
    // Reset after the capture has begun, so that the code checked below comes from the reader's
    // failed open.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(read_BMP_header(missing.c_str(), &info), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Reset again, or the code left by read_BMP_header would pass for that of read_BMP_file.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(read_BMP_file(missing.c_str(), pixel, &width, &height), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // One line from each of the two readers. The last-error checks come first because fetching the
    // captured text may change the code.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: CreateFile () failed..\nERROR: CreateFile () failed..\n");
}

// The converting readers and the description never change the code,
// whether the file opens or not: the caller's code is still there after a
// failed open.
TEST(Win32Readers, TheConvertingReadersKeepTheLastError) {
    scratch_dir dir;
    const std::uint8_t pixel[3] = {1, 2, 3};
    const std::string present = dir.path("present.bmp");
    // An ASSERT, because without this file the success half of each case below means nothing.
    ASSERT_EQ(save_bmp(present.c_str(), pixel, 1, 1, 72, 24, 3), 0);
    const std::string missing = dir.path("missing.bmp");
    struct reader_case {
        const char* what;
        std::function<bmp_status(const std::string&)> read;
    };
    // Widens character by character, which is right for ASCII paths only.
    const auto wide = [](const std::string& ascii) {
        return std::wstring(ascii.begin(), ascii.end());
    };
    const reader_case readers[] = {
        {"read_BMP_image_header",
         [](const std::string& file) {
             bmp_info info{};
             return read_BMP_image_header(file.c_str(), &info);
         }},
        {"read_BMP_image_headerW",
         [&](const std::string& file) {
             bmp_info info{};
             return read_BMP_image_headerW(wide(file).c_str(), &info);
         }},
        {"read_BMP_image",
         [](const std::string& file) {
             std::uint8_t loaded[4] = {};
             std::int32_t width = 0, height = 0;
             // One BGRA pixel takes exactly the 4 bytes of the buffer, whose size is passed along
             // as its capacity.
             return read_BMP_image(file.c_str(), loaded, sizeof loaded, &width, &height,
                                   BMP_LAYOUT_BGRA, 0);
         }},
        {"read_BMP_imageW",
         [&](const std::string& file) {
             std::uint8_t loaded[4] = {};
             std::int32_t width = 0, height = 0;
             return read_BMP_imageW(wide(file).c_str(), loaded, sizeof loaded, &width, &height,
                                    BMP_LAYOUT_BGRA, 0);
         }},
        {"read_BMP_description",
         [](const std::string& file) {
             bmp_description description{};
             // The caller fills in the structure's size before the call.
             description.size = sizeof description;
             return read_BMP_description(file.c_str(), &description);
         }},
        {"read_BMP_descriptionW",
         [&](const std::string& file) {
             bmp_description description{};
             description.size = sizeof description;
             return read_BMP_descriptionW(wide(file).c_str(), &description);
         }},
    };
    for (const reader_case& c : readers) {
        SCOPED_TRACE(c.what);
        // A code that neither success nor a missing file would produce: a reader that cleared it
        // or let the open's code through would show up.
        SetLastError(ERROR_INVALID_HANDLE);
        EXPECT_EQ(c.read(present), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // Set again, so that the failing call is judged by itself and not by what the successful
        // one left.
        SetLastError(ERROR_INVALID_HANDLE);
        EXPECT_EQ(c.read(missing), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

}  // namespace
}  // namespace tavbmp::test

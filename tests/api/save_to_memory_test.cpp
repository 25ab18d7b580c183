// save_bmp_mem: the bytes save_bmp writes, byte for byte, into the caller's
// memory; their count when they do not fit; and nothing at all for what
// save_bmp refuses. It never touches the last-error code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/last_error.h"
#include "support/reader_calls.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

constexpr std::size_t size_unset = 12345;
constexpr last_error_code caller_error = some_error;

struct save_arguments {
    std::string name;
    std::int32_t width, height, dpi, depth, stride;
    bool no_pixels = false;
};

std::int32_t pixel_row_bytes(std::int32_t depth, std::int32_t width) {
    return depth == 1 ? (width + 7) / 8 : width * (depth / 8);
}

// Every padding of a file row at each written depth, each with rows packed,
// rows further apart than their pixels, and rows walking upward.
std::vector<save_arguments> save_cases() {
    std::vector<save_arguments> cases;
    const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> widths = {
        {1, {1, 8, 9, 17, 25, 32, 33}}, {8, {1, 2, 3, 4, 5}}, {24, {1, 2, 3, 4, 5}}};
    for (const auto& [depth, depth_widths] : widths) {
        for (std::int32_t width : depth_widths) {
            const std::int32_t row = pixel_row_bytes(depth, width);
            const std::string name = std::to_string(depth) + "-bit width " + std::to_string(width);
            cases.push_back({name + " packed", width, 3, 300, depth, row});
            cases.push_back({name + " stride wider than the row", width, 3, 72, depth, row + 5});
            cases.push_back({name + " negative stride", width, 3, 0, depth, -row});
        }
    }
    // Rows of 2048 bytes and more go from the caller's buffer to a file with
    // no copy: the bytes in memory must not differ.
    cases.push_back({"24-bit rows of 2049 bytes", 683, 2, 96, 24, 2049});
    cases.push_back({"8-bit rows of 2049 bytes, wider stride", 2049, 2, 96, 8, 2052});
    cases.push_back({"1-bit rows of 2049 bytes", 2049 * 8, 2, 96, 1, 2049});
    cases.push_back({"largest resolution", 2, 2, 54546084, 24, 6});
    cases.push_back({"width 0 without pixels", 0, 5, 72, 24, 0, true});
    cases.push_back({"height 0 without pixels", 7, 0, 72, 8, 7, true});
    cases.push_back({"1-bit width 0 without pixels", 0, 3, 72, 1, 0, true});
    cases.push_back({"width 0 with pixels", 0, 2, 72, 24, 4});
    return cases;
}

// Pixels for the case, and where its first row starts (a negative stride
// starts from the last row in memory).
struct caller_image {
    bytes buffer;
    const std::uint8_t* first_row = nullptr;
};

caller_image image_for(const save_arguments& c) {
    caller_image image;
    if (c.no_pixels) {
        return image;
    }
    const std::size_t step = static_cast<std::size_t>(std::abs(c.stride));
    const std::size_t rows = c.height > 0 ? static_cast<std::size_t>(c.height) : 1;
    // One byte more than the rows take, so that no buffer is empty.
    image.buffer.resize(step * (rows - 1) +
                        static_cast<std::size_t>(pixel_row_bytes(c.depth, c.width)) + 1);
    for (std::size_t k = 0; k < image.buffer.size(); ++k) {
        image.buffer[k] = static_cast<std::uint8_t>(k * 29 + 3);
    }
    image.first_row = image.buffer.data() + (c.stride < 0 ? step * (rows - 1) : 0);
    return image;
}

struct memory_save {
    bmp_status status = 0;
    std::size_t size = size_unset;
    bytes out;  // `capacity` bytes and the guard bytes after them
    bool last_error_kept = true;
};

// save_bmp_mem into an `out` of `capacity` bytes (null when `null_out`),
// with the size cell given unless `null_size`.
memory_save save_to_memory(const save_arguments& c, const caller_image& image, std::size_t capacity,
                           bool null_out = false, bool null_size = false) {
    memory_save result;
    result.out = untouched_buffer(capacity);
    set_save_error(caller_error);
    result.status = save_bmp_mem(null_out ? nullptr : result.out.data(), capacity,
                                 null_size ? nullptr : &result.size, image.first_row, c.width,
                                 c.height, c.dpi, c.depth, c.stride);
    result.last_error_kept = save_error() == caller_error;
    return result;
}

class SaveBmpMem : public ::testing::Test {
protected:
    scratch_dir dir;
};

TEST_F(SaveBmpMem, WritesTheBytesOfTheFileOrTellsTheirCount) {
    for (const auto& c : save_cases()) {
        const caller_image image = image_for(c);
        const std::string file = dir.path("saved.bmp");
        ASSERT_EQ(
            save_bmp(file.c_str(), image.first_row, c.width, c.height, c.dpi, c.depth, c.stride), 0)
            << c.name;
        const bytes saved = read_whole_file(file);
        ASSERT_GE(saved.size(), 54u) << c.name;

        const memory_save asked = save_to_memory(c, image, 0, true);
        EXPECT_EQ(asked.status, BMP_ERR_CAPACITY) << c.name << ", asking";
        EXPECT_EQ(asked.size, saved.size()) << c.name << ", asking";
        EXPECT_TRUE(asked.last_error_kept) << c.name << ", asking";

        const memory_save short_one = save_to_memory(c, image, saved.size() - 1);
        EXPECT_EQ(short_one.status, BMP_ERR_CAPACITY) << c.name << ", one byte short";
        EXPECT_EQ(short_one.size, saved.size()) << c.name << ", one byte short";
        EXPECT_TRUE(short_one.out == untouched_buffer(saved.size() - 1))
            << c.name << ", one byte short";
        EXPECT_TRUE(short_one.last_error_kept) << c.name << ", one byte short";

        for (std::size_t capacity : {saved.size(), saved.size() + 100}) {
            const std::string what = c.name + ", capacity " + std::to_string(capacity);
            const memory_save written = save_to_memory(c, image, capacity);
            EXPECT_EQ(written.status, 0) << what;
            EXPECT_EQ(written.size, saved.size()) << what;
            bytes expected = untouched_buffer(capacity);
            std::copy(saved.begin(), saved.end(), expected.begin());
            EXPECT_TRUE(written.out == expected) << what << ": not the bytes of the file";
            EXPECT_TRUE(written.last_error_kept) << what;
        }
    }
}

// What save_bmp refuses, save_bmp_mem refuses too, with its count untold:
// nothing written, the size cell as it was, whatever the capacity.
TEST_F(SaveBmpMem, RefusesWhatSaveBmpRefusesAndWritesNothing) {
    const std::vector<save_arguments> refused = {
        {"depth 4", 2, 2, 72, 4, 8},
        {"depth 16", 2, 2, 72, 16, 8},
        {"depth 32", 2, 2, 72, 32, 8},
        {"depth 0", 2, 2, 72, 0, 8},
        {"negative width", -1, 2, 72, 24, 8},
        {"negative height", 2, -1, 72, 24, 8},
        {"file past 4 GiB", 1431655747, 1, 72, 24, 0},
        {"file past 4 GiB, 40000 x 40000", 40000, 40000, 72, 24, 0},
        {"resolution past 2^31 - 1 pixels per metre", 2, 2, 0x7FFFFFFF, 24, 8},
        {"no pixels for 24-bit rows", 4, 4, 300, 24, 12, true},
        {"no pixels for 8-bit rows", 4, 4, 300, 8, 4, true},
        {"no pixels for 1-bit rows", 9, 1, 300, 1, 2, true},
    };
    for (const auto& c : refused) {
        const caller_image image = image_for({c.name, 2, 2, 0, 24, 8, c.no_pixels});
        const std::string file = dir.path("refused.bmp");
        EXPECT_EQ(
            save_bmp(file.c_str(), image.first_row, c.width, c.height, c.dpi, c.depth, c.stride),
            -1)
            << c.name << " through save_bmp";
        for (const auto& [capacity, null_out] :
             {std::pair{std::size_t{0}, true}, std::pair{std::size_t{0}, false},
              std::pair{std::size_t{256}, false}}) {
            const std::string what = c.name + ", capacity " + std::to_string(capacity);
            const memory_save result = save_to_memory(c, image, capacity, null_out);
            EXPECT_EQ(result.status, BMP_ERR_FILE) << what;
            EXPECT_EQ(result.size, size_unset) << what;
            EXPECT_TRUE(result.out == untouched_buffer(capacity)) << what;
            EXPECT_TRUE(result.last_error_kept) << what;
        }
    }
}

// Arguments save_bmp has no counterpart for.
TEST_F(SaveBmpMem, RefusesANullSizeOrANullOutWithACapacity) {
    const save_arguments valid = {"24-bit 2 x 2", 2, 2, 72, 24, 6};
    const caller_image image = image_for(valid);
    for (std::size_t capacity : {std::size_t{0}, std::size_t{70}, std::size_t{4096}}) {
        const memory_save no_size = save_to_memory(valid, image, capacity, false, true);
        EXPECT_EQ(no_size.status, BMP_ERR_FILE) << "no size cell, capacity " << capacity;
        EXPECT_TRUE(no_size.out == untouched_buffer(capacity))
            << "no size cell, capacity " << capacity;
        EXPECT_TRUE(no_size.last_error_kept) << "no size cell, capacity " << capacity;
    }
    for (std::size_t capacity : {std::size_t{1}, std::size_t{70}, std::size_t{4096}}) {
        const memory_save no_out = save_to_memory(valid, image, capacity, true);
        EXPECT_EQ(no_out.status, BMP_ERR_FILE) << "no out, capacity " << capacity;
        EXPECT_EQ(no_out.size, size_unset) << "no out, capacity " << capacity;
        EXPECT_TRUE(no_out.last_error_kept) << "no out, capacity " << capacity;
    }
}

// The largest file save_bmp writes is just under 4 GiB; its size can be
// asked for without a buffer of that size, and one byte more is refused.
TEST_F(SaveBmpMem, TellsTheSizeOfTheLargestFile) {
    const caller_image image = image_for({"one row", 1, 1, 0, 24, 0});
    // 54 header bytes and one row of 4294967240 bytes.
    const save_arguments largest = {"largest", 1431655746, 1, 0, 24, 0};
    const memory_save asked = save_to_memory(largest, image, 0, true);
    EXPECT_EQ(asked.status, BMP_ERR_CAPACITY);
    EXPECT_EQ(std::uint64_t{asked.size}, 4294967294u);
    EXPECT_TRUE(asked.last_error_kept);

    const save_arguments too_large = {"too large", 1431655747, 1, 0, 24, 0};
    const memory_save refused = save_to_memory(too_large, image, 0, true);
    EXPECT_EQ(refused.status, BMP_ERR_FILE);
    EXPECT_EQ(refused.size, size_unset);
}

}  // namespace
}  // namespace tavbmp::test

// read_BMP_image and read_BMP_image_mem against the caller's arguments: the
// capacity (one byte short is refused before anything is placed, the exact
// size is enough), the stride (bytes between rows are never written), the
// layouts, null arguments, bmp_image_size, and the last-error code that no
// reading call changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/image_calls.h"
#include "support/image_samples.h"
#include "support/last_error.h"

namespace tavbmp::test {
namespace {

class ImageRules : public ::testing::Test {
protected:
    scratch_dir dir;
};

void expect_silent(const image_call& call, const std::string& what) {
    EXPECT_EQ(call.printed, "") << what;
    EXPECT_TRUE(call.last_error_kept) << what;
}

// Pixels and rows as a buffer of `capacity` bytes holds them at `stride`: the
// tight rows in place, every other byte (between rows, past the image, the
// guard) as the caller left it.
bytes strided_buffer(const bytes& tight, std::size_t row_bytes, std::int32_t height,
                     std::size_t stride, std::size_t capacity) {
    bytes out = untouched_buffer(capacity);
    for (std::size_t r = 0; r < static_cast<std::size_t>(height); ++r) {
        std::copy_n(tight.begin() + static_cast<std::ptrdiff_t>(r * row_bytes), row_bytes,
                    out.begin() + static_cast<std::ptrdiff_t>(r * stride));
    }
    return out;
}

// Every sample in every layout, rows tight and further apart: one byte short
// is -4 with the cells set and nothing written; the exact size (and more)
// places the pixels of a tight read and no byte between or after the rows;
// a null buffer with capacity 0 asks for the size.
// The samples, and files whose long rows are read straight into the
// caller's rows where the layout holds the file's bytes (BGR from 24 bits,
// BGRA from 32 bits with alpha).
std::vector<image_sample> samples_with_long_rows() {
    std::vector<image_sample> samples = image_samples();
    for (const std::int32_t height : {10, -10}) {  // past a file's first read of 16 KiB
        bmp_builder b = image(700, height, 24);
        b.pixels = varied_bytes(2100 * 10, 17);
        samples.push_back(sample_of("24-bit 700 x " + std::to_string(height), b, false));
    }
    bmp_builder with_alpha = image(600, -2, 32);
    with_alpha.header_size = 56;
    with_alpha.compression = 3;
    with_alpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    with_alpha.pixels = varied_bytes(2400 * 2, 19);
    samples.push_back(sample_of("32-bit with alpha 600 x 2, top-down", with_alpha, false));
    return samples;
}

TEST_F(ImageRules, CapacityAndStride) {
    for (const image_sample& sample : samples_with_long_rows()) {
        const image_file file(dir, sample.file);
        const image_call rgba = file.read(image_reader::memory, {1 << 16, BMP_LAYOUT_RGBA});
        for (const std::int32_t layout : all_layouts) {
            const std::string name = sample.name + " in " + layout_name(layout);
            const image_call tight = file.read(image_reader::memory, {1 << 16, layout});
            ASSERT_EQ(tight.status, 0) << name;
            const std::int32_t width = tight.width, height = tight.height;
            const std::size_t row = static_cast<std::size_t>(width) * layout_bytes(layout);
            const bytes pixels = pixel_bytes_of(tight.buffer, width, height, layout);
            ASSERT_EQ(
                pixels,
                rgba_to_layout(pixel_bytes_of(rgba.buffer, width, height, BMP_LAYOUT_RGBA), layout))
                << name << ": not the RGBA pixels rearranged";
            for (const std::int32_t stride :
                 {0, static_cast<std::int32_t>(row), static_cast<std::int32_t>(row + 3)}) {
                const std::size_t needed = bmp_image_size(width, height, layout, stride);
                const std::size_t step = stride == 0 ? row : static_cast<std::size_t>(stride);
                ASSERT_EQ(needed, static_cast<std::size_t>(height - 1) * step + row) << name;
                for (const image_reader reader : both_image_readers) {
                    const std::string what =
                        name + ", stride " + std::to_string(stride) + " through " + name_of(reader);
                    const image_call short_one = file.read(reader, {needed - 1, layout, stride});
                    EXPECT_EQ(short_one.status, BMP_ERR_CAPACITY) << what;
                    EXPECT_EQ(short_one.width, width) << what;
                    EXPECT_EQ(short_one.height, height) << what;
                    EXPECT_EQ(short_one.buffer, untouched_buffer(needed - 1)) << what;
                    expect_silent(short_one, what);

                    const image_call asking = file.read(reader, {0, layout, stride, true});
                    EXPECT_EQ(asking.status, BMP_ERR_CAPACITY) << what << ", asking";
                    EXPECT_EQ(asking.width, width) << what << ", asking";
                    EXPECT_EQ(asking.height, height) << what << ", asking";

                    for (const std::size_t capacity : {needed, needed + 7}) {
                        const image_call exact = file.read(reader, {capacity, layout, stride});
                        EXPECT_EQ(exact.status, 0) << what << ", capacity " << capacity;
                        EXPECT_EQ(exact.width, width) << what;
                        EXPECT_EQ(exact.height, height) << what;
                        EXPECT_EQ(exact.buffer, strided_buffer(pixels, row, height, step, capacity))
                            << what << ", capacity " << capacity;
                        expect_silent(exact, what);
                    }
                }
            }
        }
    }
}

// A positive stride smaller than a row is -3 once the headers are read (the
// cells set, nothing written); a negative one, an unknown layout, null cells
// and a null buffer with a capacity are refused before anything is read.
TEST_F(ImageRules, RefusedArguments) {
    const image_sample sample = image_samples().front();  // 8-bit 5 x 3
    const bytes& file = sample.file;
    struct refused_case {
        const char* name;
        image_request request;
        bool cells_set;
    };
    const refused_case cases[] = {
        {"stride of a row less one byte", {4096, BMP_LAYOUT_BGR, 14}, true},
        {"stride of 1", {4096, BMP_LAYOUT_RGBA, 1}, true},
        {"stride of 1, no buffer", {0, BMP_LAYOUT_GRAY, 1, true}, true},
        {"stride -1", {4096, BMP_LAYOUT_BGR, -1}, false},
        {"stride of minus a row", {4096, BMP_LAYOUT_BGR, -15}, false},
        {"stride -2^31", {4096, BMP_LAYOUT_GRAY, std::numeric_limits<std::int32_t>::min()}, false},
        {"layout 0", {4096, 0}, false},
        {"layout 7", {4096, 7}, false},
        {"layout -1", {4096, -1}, false},
        {"null pixels, capacity 1", {1, BMP_LAYOUT_BGR, 0, true}, false},
        {"null pixels, the largest capacity",
         {std::numeric_limits<std::size_t>::max(), BMP_LAYOUT_BGR, 0, true},
         false},
    };
    for (const auto& c : cases) {
        for (const image_reader reader : both_image_readers) {
            const std::string what = std::string(c.name) + " through " + name_of(reader);
            const image_call call = read_image_with(reader, dir, file, c.request);
            EXPECT_EQ(call.status, BMP_ERR_FORMAT) << what;
            EXPECT_EQ(call.width, c.cells_set ? 5 : unset_cell) << what;
            EXPECT_EQ(call.height, c.cells_set ? 3 : unset_cell) << what;
            EXPECT_EQ(call.buffer, untouched_buffer(c.request.null_pixels ? 0 : c.request.capacity))
                << what;
            expect_silent(call, what);
        }
        if (!c.cells_set) {
            // Before the file is opened: a missing one is refused alike.
            const image_call missing = read_image_file(dir.path("missing.bmp"), c.request);
            EXPECT_EQ(missing.status, BMP_ERR_FORMAT) << c.name << ", missing file";
        }
    }

    std::int32_t cell = unset_cell;
    bytes pixels = untouched_buffer(64);
    const std::string path = dir.write("image.bmp", file);
    EXPECT_EQ(read_BMP_image(path.c_str(), pixels.data(), 64, nullptr, &cell, BMP_LAYOUT_BGR, 0),
              BMP_ERR_FORMAT);
    EXPECT_EQ(read_BMP_image(path.c_str(), pixels.data(), 64, &cell, nullptr, BMP_LAYOUT_BGR, 0),
              BMP_ERR_FORMAT);
    EXPECT_EQ(read_BMP_image_mem(file.data(), file.size(), pixels.data(), 64, nullptr, &cell,
                                 BMP_LAYOUT_BGR, 0),
              BMP_ERR_FORMAT);
    EXPECT_EQ(read_BMP_image_mem(file.data(), file.size(), pixels.data(), 64, &cell, nullptr,
                                 BMP_LAYOUT_BGR, 0),
              BMP_ERR_FORMAT);
    EXPECT_EQ(cell, unset_cell);
    EXPECT_EQ(pixels, untouched_buffer(64));
    bmp_info info = unset_record;
    EXPECT_EQ(read_BMP_image_header(path.c_str(), nullptr), BMP_ERR_FORMAT);
    EXPECT_EQ(read_BMP_image_header_mem(file.data(), file.size(), nullptr), BMP_ERR_FORMAT);
    EXPECT_EQ(read_BMP_image_header_mem(nullptr, 1, &info), BMP_ERR_FORMAT);
    EXPECT_EQ(fields(info), fields(unset_record));
}

TEST_F(ImageRules, NullDataIsEmptyOrRefused) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{54}, std::size_t{1} << 30}) {
        const image_call call = read_image_memory(nullptr, size, {64, BMP_LAYOUT_BGR});
        EXPECT_EQ(call.status, BMP_ERR_FORMAT) << size;
        EXPECT_EQ(call.width, unset_cell) << size;
        EXPECT_EQ(call.buffer, untouched_buffer(64)) << size;
        expect_silent(call, "null data");
        const header_result header = describe_memory(nullptr, size);
        EXPECT_EQ(header.status, BMP_ERR_FORMAT) << size;
        EXPECT_EQ(fields(header.info), fields(unset_record)) << size;
    }
    // No bytes at all: an empty file, which is not a BMP.
    const image_call empty = read_image_memory(nullptr, 0, {64, BMP_LAYOUT_BGR});
    EXPECT_EQ(empty.status, BMP_ERR_FORMAT);
    EXPECT_EQ(empty.buffer, untouched_buffer(64));
    EXPECT_EQ(describe_memory(nullptr, 0).status, BMP_ERR_FORMAT);
}

// A missing file (or none named) is -1, silently, with nothing stored.
TEST_F(ImageRules, MissingFile) {
    for (const bool named : {true, false}) {
        image_call call;
        call.buffer = untouched_buffer(64);
        const std::string missing = dir.path("missing.bmp");
        testing::internal::CaptureStdout();
        set_save_error(some_error);
        call.status = read_BMP_image(named ? missing.c_str() : nullptr, call.buffer.data(), 64,
                                     &call.width, &call.height, BMP_LAYOUT_BGR, 0);
        call.last_error_kept = save_error() == some_error;
        call.printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(call.status, BMP_ERR_FILE) << named;
        EXPECT_EQ(call.width, unset_cell) << named;
        EXPECT_EQ(call.buffer, untouched_buffer(64)) << named;
        expect_silent(call, named ? "missing file" : "no name");
    }
    const header_result header = describe_file(dir.path("missing.bmp"));
    EXPECT_EQ(header.status, BMP_ERR_FILE);
    EXPECT_EQ(fields(header.info), fields(unset_record));
    EXPECT_EQ(header.printed, "");
    EXPECT_TRUE(header.last_error_kept);
    bmp_info info = unset_record;
    EXPECT_EQ(read_BMP_image_header(nullptr, &info), BMP_ERR_FILE);
}

// An image with no pixels needs no buffer: 0 with the cells set.
TEST_F(ImageRules, EmptyImagesNeedNoBuffer) {
    struct empty_case {
        const char* name;
        bmp_builder builder;
        std::int32_t width, height;
    };
    bmp_builder rle = image(4, 0, 8);
    rle.compression = 1;
    rle.palette = distinct_palette(256);
    const empty_case cases[] = {
        {"width 0", image(0, 5, 24), 0, 5},
        {"height 0", image(3, 0, 24), 3, 0},
        {"top-down, height 0", image(3, 0, 32), 3, 0},
        {"RLE8, height 0", rle, 4, 0},
    };
    for (const auto& c : cases) {
        for (const std::int32_t layout : all_layouts) {
            for (const image_reader reader : both_image_readers) {
                const std::string what = std::string(c.name) + " in " + layout_name(layout) +
                                         " through " + name_of(reader);
                for (const bool null_pixels : {true, false}) {
                    const image_call call = read_image_with(reader, dir, c.builder.build(),
                                                            {0, layout, 0, null_pixels});
                    EXPECT_EQ(call.status, 0) << what;
                    EXPECT_EQ(call.width, c.width) << what;
                    EXPECT_EQ(call.height, c.height) << what;
                    EXPECT_EQ(call.buffer, untouched_buffer(0)) << what;
                    expect_silent(call, what);
                }
            }
        }
    }
}

// The exact size, or 0 when no buffer can have it: past the largest ptrdiff_t,
// with which rows are addressed (and so past what a size_t holds).
std::size_t fitting(std::uint64_t exact) {
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    return exact <= largest ? static_cast<std::size_t>(exact) : 0;
}

TEST(ImageSize, IsTheBytesOfTheRowsOrZero) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::uint64_t big = most;
    struct size_case {
        std::int32_t width, height, layout, stride;
        std::size_t expected;
    };
    const size_case cases[] = {
        {3, 2, BMP_LAYOUT_GRAY, 0, 6},
        {3, 2, BMP_LAYOUT_BGR, 0, 18},
        {3, 2, BMP_LAYOUT_RGB, 0, 18},
        {3, 2, BMP_LAYOUT_BGRA, 0, 24},
        {3, 2, BMP_LAYOUT_RGBA, 0, 24},
        {3, 2, BMP_LAYOUT_BGR, 9, 18},   // a stride of exactly a row
        {3, 2, BMP_LAYOUT_BGR, 12, 21},  // the last row needs only its pixels
        {3, 1, BMP_LAYOUT_BGR, 1000, 9},
        {3, 2, BMP_LAYOUT_BGR, 8, 0},   // smaller than a row
        {3, 2, BMP_LAYOUT_BGR, -9, 0},  // negative
        {3, 2, 0, 0, 0},
        {3, 2, 7, 0, 0},
        {3, 2, BMP_LAYOUT_INDEX, 0, 6},
        {3, 2, BMP_LAYOUT_INDEX, 5, 8},
        {0, 5, BMP_LAYOUT_RGBA, 0, 0},
        {5, 0, BMP_LAYOUT_RGBA, 0, 0},
        {-1, 5, BMP_LAYOUT_RGBA, 0, 0},
        {5, -1, BMP_LAYOUT_RGBA, 0, 0},
        {most, 1, BMP_LAYOUT_RGBA, 0, fitting(4 * big)},
        {most, most, BMP_LAYOUT_RGBA, 0, fitting(4 * big * big)},  // past PTRDIFF_MAX only
        {most, most, BMP_LAYOUT_GRAY, most, fitting(big * big)},
        {1, most, BMP_LAYOUT_GRAY, most, fitting((big - 1) * big + 1)},
        {1, most, BMP_LAYOUT_RGBA, 0, fitting(4 * big)},
        {65536, 65536, BMP_LAYOUT_RGBA, 0, fitting(std::uint64_t{1} << 34)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bmp_image_size(c.width, c.height, c.layout, c.stride), c.expected)
            << c.width << " x " << c.height << ", layout " << c.layout << ", stride " << c.stride;
    }
}

// A file whose image no size_t can hold is refused once its headers are
// read; one that needs more than the buffer asks for it. (Run-length coded:
// plain rows this long are refused for their size in the file.)
TEST_F(ImageRules, HugeImagesAreRefusedOrAskedFor) {
    bmp_builder huge = image(std::numeric_limits<std::int32_t>::max(), -65536, 8);
    huge.compression = 1;
    huge.palette = distinct_palette(256);
    huge.pixels = rle::codes({rle::run(255, {1}), rle::end_of_bitmap()});
    const bool fits = bmp_image_size(huge.width, 65536, BMP_LAYOUT_RGBA, 0) != 0;
    for (const image_reader reader : both_image_readers) {
        const image_call call = read_image_with(reader, dir, huge.build(), {64, BMP_LAYOUT_RGBA});
        EXPECT_EQ(call.status, fits ? BMP_ERR_CAPACITY : BMP_ERR_FORMAT) << name_of(reader);
        EXPECT_EQ(call.width, huge.width) << name_of(reader);
        EXPECT_EQ(call.height, 65536) << name_of(reader);
        EXPECT_EQ(call.buffer, untouched_buffer(64)) << name_of(reader);
    }
}

}  // namespace
}  // namespace tavbmp::test

// save_bmp, save_BMP_image, save_BMP_indexed and save_BMP_image16 walked
// through every failure the platform can give them, at every depth and in
// every layout, plain and run-length coded: the stream open, each write
// (refused whole or taken halfway), the row buffer and the final close, alone
// and together with a failing close. Every run must return -1 with the
// failing call's errno, keep what was written, print nothing and give back
// the stream and the row buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fault/failure_points.h"
#include "fault/fault_platform.h"
#include "fault/fault_walk.h"
#include "support/bmp_builder.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

using fault::failure_point;
using fault::operation;

constexpr int errno_before = EBADF;  // what the caller's errno holds before each save

struct save_run {
    bmp_status status;
    int error;
    std::string printed;
    bool file_exists;
    bytes file;
    fault::tally counted;
};

save_run run_save(const std::string& file, const std::function<bmp_status()>& save) {
    save_run run;
    testing::internal::CaptureStdout();
    errno = errno_before;
    run.status = save();
    run.error = errno;
    run.printed = testing::internal::GetCapturedStdout();
    run.file_exists = std::filesystem::exists(file);
    run.file = run.file_exists ? read_whole_file(file) : bytes{};
    run.counted = fault::counts();
    return run;
}

bool is_prefix(const bytes& part, const bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bytes varied_pixels(std::size_t size) {
    bytes pixels(size);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        pixels[k] = static_cast<std::uint8_t>(k * 53 + 7);
    }
    return pixels;
}

// A clean save of `file`, then each failure point of it in turn.
void walk_failure_points(const std::string& label, const std::string& file,
                         const std::function<bmp_status()>& save) {
    std::filesystem::remove(file);
    fault::reset();
    const save_run clean = run_save(file, save);
    ASSERT_EQ(clean.status, 0) << label;
    ASSERT_EQ(clean.error, 0) << label;
    ASSERT_TRUE(fault::balanced()) << label << ": " << fault::describe_balance();
    ASSERT_EQ(clean.file.size(), clean.counted.bytes_accepted) << label;

    const std::vector<failure_point> points =
        fault::failure_points({operation::stream_open, operation::stream_write, operation::allocate,
                               operation::stream_close},
                              operation::stream_close);
    for (const failure_point& point : points) {
        std::filesystem::remove(file);
        point.arm();
        const save_run run = run_save(file, save);
        const std::string where = point.describe(label);
        ASSERT_GE(run.counted.injections_fired, 1) << where;
        EXPECT_EQ(run.status, -1) << where;
        EXPECT_EQ(run.error, point.primary.error) << where << ": errno " << run.error;
        EXPECT_EQ(run.printed, "") << where;
        if (point.primary.op == operation::stream_open) {
            EXPECT_FALSE(run.file_exists) << where;
        } else {
            // What was written stays: neither removed nor cut.
            EXPECT_TRUE(run.file_exists) << where;
            EXPECT_TRUE(is_prefix(run.file, clean.file)) << where;
            EXPECT_EQ(run.file.size(), run.counted.bytes_accepted) << where;
        }
        EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
    }
    std::printf("%s: %zu failure points\n", label.c_str(), points.size());
}

// A refused save takes no file, stream or block.
void expect_refused_untouched(const std::string& label, const std::string& file,
                              const std::function<bmp_status()>& save) {
    fault::reset();
    const save_run run = run_save(file, save);
    EXPECT_EQ(run.status, -1) << label;
    EXPECT_EQ(run.error, EINVAL) << label;
    EXPECT_FALSE(run.file_exists) << label;
    for (int op = 0; op < fault::operation_count; ++op) {
        EXPECT_EQ(run.counted.calls[static_cast<std::size_t>(op)], 0)
            << label << ": " << fault::name_of(static_cast<operation>(op));
    }
}

using SaveFailures = fault_walk;

struct depth_subject {
    int depth;
    std::int32_t width, height, stride;  // strides wider than the pixel bytes
};

// Then images tall enough to take several batches wherever rows are written
// in batches, the last two with rows long enough to go out uncopied.
const depth_subject depth_subjects[] = {
    {1, 13, 4, 3},        {8, 5, 3, 7},         {24, 3, 4, 11},      {1, 8000, 1100, 1001},
    {24, 401, 900, 1205}, {24, 701, 600, 2105}, {8, 2049, 300, 2050}};

TEST_F(SaveFailures, SaveBmpAtEveryFailurePoint) {
    const std::string file = dir.path("saved.bmp");
    for (const depth_subject& s : depth_subjects) {
        const bytes pixels = varied_pixels(static_cast<std::size_t>(s.stride * s.height));
        walk_failure_points("save_bmp, " + std::to_string(s.depth) + "-bit " +
                                std::to_string(s.width) + " x " + std::to_string(s.height),
                            file, [&] {
                                return save_bmp(file.c_str(), pixels.data(), s.width, s.height, 300,
                                                s.depth, s.stride);
                            });
    }
}

struct layout_subject {
    std::int32_t layout;
    std::int32_t width, height, stride;  // 0, or strides wider than the pixel bytes
};

// Then images tall enough to take several batches, with rows converted
// (RGB, RGBA) or long enough to go out uncopied (BGRA, GRAY).
const layout_subject layout_subjects[] = {
    {BMP_LAYOUT_GRAY, 5, 3, 7},        {BMP_LAYOUT_BGR, 3, 4, 11},
    {BMP_LAYOUT_RGB, 3, 4, 0},         {BMP_LAYOUT_BGRA, 2, 3, 9},
    {BMP_LAYOUT_RGBA, 2, 3, 0},        {BMP_LAYOUT_RGBA, 401, 400, 1605},
    {BMP_LAYOUT_BGRA, 701, 300, 2805}, {BMP_LAYOUT_GRAY, 2049, 300, 2050},
};

TEST_F(SaveFailures, SaveBmpImageAtEveryFailurePoint) {
    static const char* const names[] = {"?", "GRAY", "BGR", "RGB", "BGRA", "RGBA"};
    const std::string file = dir.path("saved.bmp");
    for (const layout_subject& s : layout_subjects) {
        const bytes pixels = varied_pixels(bmp_image_size(s.width, s.height, s.layout, s.stride));
        walk_failure_points("save_BMP_image, " + std::string(names[s.layout]) + " " +
                                std::to_string(s.width) + " x " + std::to_string(s.height),
                            file, [&] {
                                return save_BMP_image(file.c_str(), pixels.data(), s.width,
                                                      s.height, 300, s.layout, s.stride);
                            });
    }
}

struct indexed_subject {
    std::int32_t bits, compression;
    std::int32_t width, height, stride;  // 0, or strides wider than the pixel bytes
};

// Then images whose codes or rows take several batches, the last with rows
// long enough to go out uncopied.
const indexed_subject indexed_subjects[] = {
    {1, BMP_COMPRESSION_NONE, 13, 4, 15},    {4, BMP_COMPRESSION_RLE, 9, 3, 0},
    {8, BMP_COMPRESSION_RLE, 7, 4, 10},      {2, BMP_COMPRESSION_NONE, 5, 3, 0},
    {8, BMP_COMPRESSION_RLE, 2049, 300, 0},  {4, BMP_COMPRESSION_RLE, 1500, 400, 1501},
    {8, BMP_COMPRESSION_NONE, 2049, 300, 0},
};

TEST_F(SaveFailures, SaveBmpIndexedAtEveryFailurePoint) {
    const std::string file = dir.path("saved.bmp");
    for (const indexed_subject& s : indexed_subjects) {
        const std::int32_t entries = 1 << s.bits;
        const std::int32_t step = s.stride == 0 ? s.width : s.stride;
        bytes indices = varied_pixels(static_cast<std::size_t>(step * s.height));
        for (std::size_t k = 0; k < indices.size(); ++k) {
            // Runs of a few pixels among the varied ones.
            indices[k] = static_cast<std::uint8_t>((k % 7 < 3 ? k / 7 : indices[k]) % entries);
        }
        const bytes palette = varied_pixels(4 * static_cast<std::size_t>(entries));
        walk_failure_points("save_BMP_indexed, " + std::to_string(s.bits) + "-bit" +
                                (s.compression == BMP_COMPRESSION_RLE ? " RLE " : " ") +
                                std::to_string(s.width) + " x " + std::to_string(s.height),
                            file, [&] {
                                return save_BMP_indexed(file.c_str(), indices.data(), s.width,
                                                        s.height, 300, s.stride, palette.data(),
                                                        entries, s.bits, s.compression);
                            });
    }
}

TEST_F(SaveFailures, SaveBmpImage16AtEveryFailurePoint) {
    const std::string file = dir.path("saved.bmp");
    const layout_subject subjects[] = {
        {BMP_LAYOUT_RGB, 3, 4, 0}, {BMP_LAYOUT_GRAY, 5, 3, 7}, {BMP_LAYOUT_BGRA, 701, 300, 2805}};
    for (const std::int32_t format : {BMP_SAVE_565, BMP_SAVE_555}) {
        for (const layout_subject& s : subjects) {
            const bytes pixels =
                varied_pixels(bmp_image_size(s.width, s.height, s.layout, s.stride));
            walk_failure_points(
                "save_BMP_image16, " + std::string(format == BMP_SAVE_565 ? "5-6-5 " : "5-5-5 ") +
                    std::to_string(s.width) + " x " + std::to_string(s.height),
                file, [&] {
                    return save_BMP_image16(file.c_str(), pixels.data(), s.width, s.height, 300,
                                            s.layout, s.stride, format);
                });
        }
    }
}

// Refused arguments are refused before any file, stream or block is taken.
TEST_F(SaveFailures, RefusedArgumentsTouchNoPlatformService) {
    const bytes pixels(64, 1);
    const std::string file = dir.path("refused.bmp");
    for (const std::int32_t depth : {4, 16, 32}) {
        expect_refused_untouched("save_bmp at depth " + std::to_string(depth), file, [&] {
            return save_bmp(file.c_str(), pixels.data(), 13, 4, 300, depth, 3);
        });
    }
    for (const std::int32_t layout : {0, 6, -1}) {
        expect_refused_untouched("save_BMP_image in layout " + std::to_string(layout), file, [&] {
            return save_BMP_image(file.c_str(), pixels.data(), 5, 3, 300, layout, 7);
        });
    }
    // The rows are read for an index past the palette, and nothing is taken.
    expect_refused_untouched("save_BMP_indexed, an index past the palette", file, [&] {
        return save_BMP_indexed(file.c_str(), pixels.data(), 8, 8, 300, 0, pixels.data(), 1, 1,
                                BMP_COMPRESSION_NONE);
    });
    expect_refused_untouched("save_BMP_image16 in format 3", file, [&] {
        return save_BMP_image16(file.c_str(), pixels.data(), 5, 3, 300, BMP_LAYOUT_RGB, 0, 3);
    });
}

}  // namespace
}  // namespace tavbmp::test

// The converting reader and its header query walked through every failure
// the platform can give them: each open, read, close and allocation of a
// clean run is made to fail in turn (and each read also to end early), alone
// and together with a failing close. Every run must give the status of the
// step that failed, place the pixels that arrived and zero bytes for the
// rest, print nothing, keep the caller's errno and give back every handle
// and block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fault/failure_points.h"
#include "fault/fault_platform.h"
#include "fault/fault_walk.h"
#include "read/input_source.h"
#include "support/image_samples.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

using fault::failure_point;
using fault::operation;

constexpr int errno_before = EBADF;  // the caller's errno, which no reader may change
constexpr std::uint8_t fill = 0xAA;
constexpr std::size_t guard_bytes = 16;
constexpr std::int32_t unset = -7;

// A file and the layout it is read into.
struct subject {
    image_sample sample;
    std::int32_t layout;
    std::size_t pixel_bytes;

    std::size_t buffer_bytes() const {
        return static_cast<std::size_t>(sample.width) * static_cast<std::size_t>(sample.height) *
               pixel_bytes;
    }
};

// The small samples, and files large enough for batches, reads straight into
// the caller's rows and refills of the run-length codes.
std::vector<subject> subjects() {
    std::vector<subject> out;
    for (const image_sample& sample : image_samples()) {
        out.push_back({sample, BMP_LAYOUT_RGBA, 4});
    }
    {
        bmp_builder b = image(701, 300, 24);
        b.pixels = varied_bytes(2104 * 300, 7);
        const image_sample rows = sample_of("24-bit 701 x 300", b, false);
        out.push_back({rows, BMP_LAYOUT_BGR, 3});  // rows read where they go
        out.push_back({rows, BMP_LAYOUT_RGB, 3});  // rows converted in batches
    }
    {
        bmp_builder b = image(1001, -300, 8);
        b.palette = distinct_palette(256);
        b.pixels = varied_bytes(1004 * 300, 3);
        out.push_back({sample_of("8-bit 1001 x 300, top-down", b, false), BMP_LAYOUT_GRAY, 1});
    }
    {
        // About 72 KB of codes: more than the decoder's buffer holds.
        bmp_builder b = image(2000, 40, 8);
        b.compression = 1;
        b.palette = distinct_palette(256);
        const bytes stored = varied_bytes(255, 1);
        for (int row = 0; row < 40; ++row) {
            for (int k = 0; k < 7; ++k) {
                b.pixels.insert(b.pixels.end(), {0, 255});
                b.pixels.insert(b.pixels.end(), stored.begin(), stored.end());
                b.pixels.push_back(0);
            }
            b.pixels.insert(b.pixels.end(), {215, static_cast<std::uint8_t>(row), 0, 0});
        }
        b.pixels.insert(b.pixels.end(), {0, 1});
        out.push_back({sample_of("RLE8 2000 x 40", b, true), BMP_LAYOUT_BGRA, 4});
    }
    return out;
}

struct image_run {
    bmp_status status;
    std::string printed;
    int error;
    std::int32_t width = unset, height = unset;
    bytes buffer;
    fault::tally counted;
};

image_run run_reader(const std::string& file, const subject& s) {
    image_run run;
    run.buffer.assign(s.buffer_bytes() + guard_bytes, fill);
    testing::internal::CaptureStdout();
    errno = errno_before;
    run.status = read_BMP_image(file.c_str(), run.buffer.data(), s.buffer_bytes(), &run.width,
                                &run.height, s.layout, 0);
    run.error = errno;
    run.printed = testing::internal::GetCapturedStdout();
    run.counted = fault::counts();
    return run;
}

struct header_run {
    bmp_status status;
    std::string printed;
    int error;
    bmp_info info{unset, unset, unset, unset, unset};
    fault::tally counted;
};

header_run run_header(const std::string& file) {
    header_run run;
    testing::internal::CaptureStdout();
    errno = errno_before;
    run.status = read_BMP_image_header(file.c_str(), &run.info);
    run.error = errno;
    run.printed = testing::internal::GetCapturedStdout();
    run.counted = fault::counts();
    return run;
}

// Every failure point a clean run passes, and the opening read stopped short
// around each boundary between the file's parts.
std::vector<failure_point> failure_points(const image_sample& s, std::uint64_t opening_bytes) {
    const std::uint64_t end = std::min<std::uint64_t>(s.file.size(), opening_bytes);
    std::vector<std::int64_t> stops;
    for (const std::uint64_t at :
         {std::uint64_t{0}, std::uint64_t{13}, std::uint64_t{s.headers_end} - 1,
          std::uint64_t{s.headers_end}, std::uint64_t{s.rows_start} - 1,
          std::uint64_t{s.rows_start}, std::uint64_t{s.rows_start} + 5,
          std::uint64_t{s.file.size()} - 1}) {
        if (at < end) {
            stops.push_back(static_cast<std::int64_t>(at));
        }
    }
    return fault::failure_points(
        {operation::open, operation::read, operation::close, operation::allocate}, operation::close,
        fault::opening_read_stops(stops));
}

// Each pixel of `got` is the clean run's or zero bytes: of plain rows, the
// clean one exactly when it arrived before `delivered`; of run-length codes,
// either (the codes are not tracked here). Nothing past the image.
std::string check_pixels(const subject& s, const bytes& clean, const bytes& got,
                         std::uint64_t delivered) {
    const std::size_t size = s.buffer_bytes();
    if (!std::all_of(got.begin() + static_cast<std::ptrdiff_t>(size), got.end(),
                     [](std::uint8_t byte) { return byte == fill; })) {
        return "written past the image";
    }
    const std::uint8_t zero[4] = {};
    for (std::size_t i = 0; i < size / s.pixel_bytes; ++i) {
        const std::uint8_t* at = got.data() + i * s.pixel_bytes;
        const bool same = std::memcmp(at, clean.data() + i * s.pixel_bytes, s.pixel_bytes) == 0;
        const bool zeroed = std::memcmp(at, zero, s.pixel_bytes) == 0;
        const bool allowed = s.sample.run_length_coded               ? same || zeroed
                             : pixel_arrived(s.sample, i, delivered) ? same
                                                                     : zeroed;
        if (!allowed) {
            return "pixel " + std::to_string(i % static_cast<std::size_t>(s.sample.width)) + ", " +
                   std::to_string(i / static_cast<std::size_t>(s.sample.width)) +
                   " with the file delivered to " + std::to_string(delivered);
        }
    }
    return "";
}

using ImageLoadFailures = fault_walk;

TEST_F(ImageLoadFailures, ReadBmpImageAtEveryFailurePoint) {
    for (const subject& s : subjects()) {
        const std::string name = s.sample.name + " in layout " + std::to_string(s.layout);
        const std::string file = dir.write("subject.bmp", s.sample.file);
        fault::reset();
        const image_run clean = run_reader(file, s);
        ASSERT_EQ(clean.status, 0) << name;
        ASSERT_TRUE(fault::balanced()) << name << ": " << fault::describe_balance();

        const std::vector<failure_point> points = failure_points(s.sample, opening_read_capacity);
        for (const failure_point& point : points) {
            point.arm();
            const image_run run = run_reader(file, s);
            const std::string where = point.describe(name);
            ASSERT_GE(run.counted.injections_fired, 1) << where;

            bool cells_set = true;
            std::vector<bmp_status> allowed = {BMP_ERR_READ};
            std::uint64_t delivered = s.sample.file.size();
            switch (point.primary.op) {
                case operation::open: allowed = {BMP_ERR_FILE}, cells_set = false; break;
                case operation::read:
                    delivered = static_cast<std::uint64_t>(run.counted.read_stopped_at);
                    if (delivered < s.sample.headers_end) {
                        allowed = {BMP_ERR_FORMAT}, cells_set = false;
                    } else if (s.sample.run_length_coded || delivered >= s.sample.file.size()) {
                        // The codes may end before the failure: a failure in bytes the
                        // image does not need is none of the reader's.
                        allowed = {BMP_OK, BMP_ERR_READ};
                    } else if (every_pixel_arrived(s.sample, delivered)) {
                        allowed = {BMP_OK};  // only the last row's padding is missing
                    }
                    break;
                case operation::allocate: delivered = 0; break;
                case operation::close: break;
                default: FAIL() << where << ": no such operation in a read";
            }
            if (point.close_fails_too && allowed.front() == BMP_OK) {
                allowed = {BMP_ERR_READ};
            }
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), run.status), allowed.end())
                << where << ": status " << run.status;
            EXPECT_EQ(run.printed, "") << where;
            EXPECT_EQ(run.error, errno_before) << where << ": errno changed";
            EXPECT_EQ(run.width, cells_set ? s.sample.width : unset) << where;
            EXPECT_EQ(run.height, cells_set ? s.sample.height : unset) << where;
            if (!cells_set) {
                EXPECT_EQ(run.buffer, bytes(s.buffer_bytes() + guard_bytes, fill)) << where;
            } else if (run.status == BMP_OK) {
                EXPECT_EQ(run.buffer, clean.buffer) << where << ": pixels missing";
            } else {
                EXPECT_EQ(check_pixels(s, clean.buffer, run.buffer, delivered), "") << where;
            }
            EXPECT_LE(run.counted.reads_after_end, point.ends_opening_read() ? 1 : 0)
                << where << ": read on after the file ended";
            EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
        }
        std::printf("read_BMP_image, %s: %zu failure points\n", name.c_str(), points.size());
    }
}

TEST_F(ImageLoadFailures, ReadBmpImageHeaderAtEveryFailurePoint) {
    for (const image_sample& sample : image_samples()) {
        const std::string file = dir.write("subject.bmp", sample.file);
        fault::reset();
        const header_run clean = run_header(file);
        ASSERT_EQ(clean.status, 0) << sample.name;
        ASSERT_TRUE(fault::balanced()) << sample.name << ": " << fault::describe_balance();
        EXPECT_EQ(clean.counted.calls[static_cast<int>(operation::allocate)], 0) << sample.name;

        // The query's one read asks for the longest headers and their masks.
        constexpr std::uint64_t header_read_bytes = 14 + 124 + 16;
        const std::vector<failure_point> points = failure_points(sample, header_read_bytes);
        for (const failure_point& point : points) {
            point.arm();
            const header_run run = run_header(file);
            const std::string where = point.describe(sample.name);
            ASSERT_GE(run.counted.injections_fired, 1) << where;

            bmp_status status = BMP_ERR_READ;  // the close failed
            switch (point.primary.op) {
                case operation::open: status = BMP_ERR_FILE; break;
                case operation::read:
                    status =
                        static_cast<std::uint64_t>(run.counted.read_stopped_at) < sample.headers_end
                            ? BMP_ERR_FORMAT
                        : point.close_fails_too ? BMP_ERR_READ
                                                : BMP_OK;
                    break;
                case operation::close: break;
                default: FAIL() << where << ": no such operation in a header query";
            }
            EXPECT_EQ(run.status, status) << where;
            EXPECT_EQ(run.printed, "") << where;
            EXPECT_EQ(run.error, errno_before) << where << ": errno changed";
            const bmp_info expected =
                status == BMP_OK ? clean.info : bmp_info{unset, unset, unset, unset, unset};
            EXPECT_EQ(run.info.width, expected.width) << where;
            EXPECT_EQ(run.info.height, expected.height) << where;
            EXPECT_EQ(run.info.bits_per_pixel, expected.bits_per_pixel) << where;
            EXPECT_EQ(run.info.resolution, expected.resolution) << where;
            EXPECT_EQ(run.info.height_again, expected.height_again) << where;
            EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
        }
        std::printf("read_BMP_image_header, %s: %zu failure points\n", sample.name.c_str(),
                    points.size());
    }
}

// read_BMP_description reads the headers and the palette: a read that
// fails inside the headers is -3, one that fails in the palette leaves the
// entries that arrived whole, and a failing close is -2.
TEST_F(ImageLoadFailures, ReadBmpDescriptionAtEveryFailurePoint) {
    const auto describe = [](const std::string& file, bmp_description* description) {
        testing::internal::CaptureStdout();
        errno = errno_before;
        const bmp_status status = read_BMP_description(file.c_str(), description);
        const int error = errno;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(error, errno_before) << "errno changed";
        return status;
    };
    for (const image_sample& sample : image_samples()) {
        const std::string file = dir.write("subject.bmp", sample.file);
        fault::reset();
        bmp_description clean{};
        clean.size = sizeof clean;
        ASSERT_EQ(describe(file, &clean), 0) << sample.name;
        ASSERT_TRUE(fault::balanced()) << sample.name << ": " << fault::describe_balance();

        // One read asks for the longest headers, their masks and the largest palette.
        constexpr std::uint64_t description_read_bytes = 14 + 124 + 16 + 1024;
        for (const failure_point& point : failure_points(sample, description_read_bytes)) {
            point.arm();
            bmp_description run{};
            run.size = sizeof run;
            run.width = unset;
            const bmp_status status = describe(file, &run);
            const std::string where = point.describe(sample.name);
            ASSERT_GE(fault::counts().injections_fired, 1) << where;
            const bool cut_in_headers =
                point.primary.op == operation::read &&
                static_cast<std::uint64_t>(fault::counts().read_stopped_at) < sample.headers_end;
            const bmp_status expected =
                point.primary.op == operation::open                             ? BMP_ERR_FILE
                : cut_in_headers                                                ? BMP_ERR_FORMAT
                : point.close_fails_too || point.primary.op == operation::close ? BMP_ERR_READ
                                                                                : BMP_OK;
            EXPECT_EQ(status, expected) << where;
            if (status != BMP_OK) {
                EXPECT_EQ(run.width, unset) << where << ": written on a failure";
            } else {
                EXPECT_LE(run.palette_entries, clean.palette_entries) << where;
                bmp_description whole = run;
                whole.palette_entries = clean.palette_entries;
                std::memcpy(whole.palette, clean.palette, sizeof whole.palette);
                EXPECT_EQ(std::memcmp(&whole, &clean, sizeof whole), 0) << where;
                EXPECT_EQ(std::memcmp(run.palette, clean.palette,
                                      4 * static_cast<std::size_t>(run.palette_entries)),
                          0)
                    << where;
            }
            EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
        }
    }
}

}  // namespace
}  // namespace tavbmp::test

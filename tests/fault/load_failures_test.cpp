// Both readers walked through every failure the platform can give them: each
// open, read, close and allocation of a clean run is made to fail in turn (and
// each read also to end early), alone and together with a failing close. Every
// run must give the status and message of the step that failed, leave the
// caller's outputs as promised and give back every handle and block.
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
#include "support/bmp_builder.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

using fault::failure_point;
using fault::operation;

constexpr char open_failed[] = "ERROR: CreateFile () failed..\n";
constexpr char read_failed[] = "ERROR: ReadFile () failed..\n";
constexpr std::uint8_t fill = 0xAA;  // the caller's buffer before the call; no pixel has it
constexpr std::size_t guard_bytes = 16;
constexpr std::int32_t unset = -7;
constexpr std::uint64_t headers_end = 54;

// A file for one depth and where its parts stand.
struct subject {
    const char* name;
    int depth;
    bmp_builder builder;
    std::uint32_t file_row_bytes;

    std::uint64_t rows_start() const {
        return 14 + builder.header_size + builder.palette.size() + builder.gap.size();
    }
    std::uint64_t rows_end() const {
        return rows_start() +
               std::uint64_t{file_row_bytes} * static_cast<std::uint64_t>(builder.height);
    }
    std::size_t caller_row_bytes() const {
        const auto width = static_cast<std::size_t>(builder.width);
        return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
    }
    std::size_t buffer_bytes() const {
        return caller_row_bytes() * static_cast<std::size_t>(builder.height);
    }
};

bytes pixel_bytes(std::size_t count, unsigned seed) {
    bytes out(count);
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = static_cast<std::uint8_t>((k * 37 + seed) % 160);  // never the fill byte
    }
    return out;
}

bytes palette_entries(int count) {
    bytes out;
    for (int k = 0; k < count; ++k) {
        out.insert(out.end(), {static_cast<std::uint8_t>(3 * k), static_cast<std::uint8_t>(k + 1),
                               static_cast<std::uint8_t>(100 - k % 90), 0});
    }
    return out;
}

// Every depth, with the parts a reader skips over: a longer information
// header, palette entries past the table, a gap before the rows, bytes after
// them that no reader may touch.
std::vector<subject> subjects() {
    std::vector<subject> out;
    {
        bmp_builder b;
        b.width = 13, b.height = 4, b.bit_count = 1;
        b.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
        b.pixels = pixel_bytes(4 * 4, 1);
        out.push_back({"1-bit, black first", 1, b, 4});
    }
    {
        bmp_builder b;
        b.width = 5, b.height = 3, b.bit_count = 4, b.header_size = 108, b.colours_used = 5;
        b.palette = palette_entries(5);
        b.gap = bytes(6, 0x11);
        b.pixels = pixel_bytes(4 * 3, 2);
        out.push_back({"4-bit, 108-byte header, 5 colours and a gap", 4, b, 4});
    }
    {
        bmp_builder b;
        b.width = 6, b.height = 3, b.bit_count = 8, b.colours_used = 260;
        b.palette = palette_entries(260);
        b.gap = bytes(3, 0x22);
        b.pixels = pixel_bytes(8 * 3, 3);
        out.push_back({"8-bit, 260 colours and a gap", 8, b, 8});
    }
    {
        bmp_builder b;
        b.width = 3, b.height = 4, b.bit_count = 24, b.header_size = 124;
        b.pixels = pixel_bytes(12 * 4, 4);
        out.push_back({"24-bit, 124-byte header", 24, b, 12});
    }
    {
        // Tall enough to take several batches wherever rows are read in batches.
        bmp_builder b;
        b.width = 8000, b.height = 1100, b.bit_count = 1;
        b.palette = palette_of({{255, 255, 255}, {0, 0, 0}});
        b.pixels = pixel_bytes(1000 * 1100, 5);
        out.push_back({"1-bit 8000 x 1100, white first", 1, b, 1000});
    }
    {
        bmp_builder b;
        b.width = 401, b.height = 900, b.bit_count = 24;
        b.pixels = pixel_bytes(1204 * 900, 6);
        out.push_back({"24-bit 401 x 900", 24, b, 1204});
    }
    {
        // Rows long enough to be read straight into the caller's buffer, several reads of them.
        bmp_builder b;
        b.width = 701, b.height = 600, b.bit_count = 24;
        b.pixels = pixel_bytes(2104 * 600, 7);
        out.push_back({"24-bit 701 x 600", 24, b, 2104});
    }
    for (subject& s : out) {
        s.builder.pixels.insert(s.builder.pixels.end(), {1, 2, 3, 4, 5});  // trailing bytes
    }
    return out;
}

struct load_run {
    bmp_status status;
    std::string printed;
    std::int32_t width = unset, height = unset;
    bytes buffer;
    fault::tally counted;
};

load_run run_loader(const std::string& file, std::size_t buffer_bytes) {
    load_run run;
    run.buffer.assign(buffer_bytes + guard_bytes, fill);
    testing::internal::CaptureStdout();
    run.status = read_BMP_file(file.c_str(), run.buffer.data(), &run.width, &run.height);
    run.printed = testing::internal::GetCapturedStdout();
    run.counted = fault::counts();
    return run;
}

struct header_run {
    bmp_status status;
    std::string printed;
    bmp_info info{unset, unset, unset, unset, unset};
    fault::tally counted;
};

header_run run_header(const std::string& file) {
    header_run run;
    testing::internal::CaptureStdout();
    run.status = read_BMP_header(file.c_str(), &run.info);
    run.printed = testing::internal::GetCapturedStdout();
    run.counted = fault::counts();
    return run;
}

// Where the opening read may stop short within its `opening_bytes`: around
// every boundary between the parts of the file, since one read takes them all
// from a small file.
std::vector<std::int64_t> opening_read_stops(const subject& s, std::uint64_t opening_bytes) {
    const std::uint64_t palette_start = 14 + std::uint64_t{s.builder.header_size};
    const std::uint64_t boundaries[] = {0,
                                        1,
                                        13,
                                        14,
                                        headers_end - 1,
                                        headers_end,
                                        palette_start,
                                        palette_start + 5,
                                        s.rows_start() - 1,
                                        s.rows_start(),
                                        s.rows_start() + s.file_row_bytes / 2,
                                        s.rows_start() + s.file_row_bytes,
                                        s.rows_end() - 1};
    const std::uint64_t end = std::min<std::uint64_t>(s.builder.build().size(), opening_bytes);
    std::vector<std::int64_t> stops;
    for (const std::uint64_t at : boundaries) {
        if (at < end && std::find(stops.begin(), stops.end(), at) == stops.end()) {
            stops.push_back(static_cast<std::int64_t>(at));
        }
    }
    return stops;
}

// Every failure point a clean run passes through, and the opening read cut
// short at each boundary of the file's parts.
std::vector<failure_point> failure_points(const subject& s, std::uint64_t opening_bytes) {
    return fault::failure_points(
        {operation::open, operation::read, operation::close, operation::allocate}, operation::close,
        fault::opening_read_stops(opening_read_stops(s, opening_bytes)));
}

// What the caller's buffer may hold once the file's bytes arrived up to
// `delivered_to`: rows wholly delivered are placed, later rows untouched. A
// 24-bit row is read in place, so the delivered start of a cut row may be there.
std::string check_rows(const subject& s, const bytes& clean, const bytes& got,
                       std::uint64_t delivered_to) {
    const std::size_t row = s.caller_row_bytes();
    for (std::int32_t r = 0; r < s.builder.height; ++r) {
        const std::uint64_t start =
            s.rows_start() + std::uint64_t{s.file_row_bytes} * static_cast<std::uint64_t>(r);
        const std::uint64_t end = start + s.file_row_bytes;
        const std::size_t caller = row * static_cast<std::size_t>(s.builder.height - 1 - r);
        if (end <= delivered_to && std::memcmp(&got[caller], &clean[caller], row) == 0) {
            continue;
        }
        if (start >= delivered_to && std::all_of(&got[caller], &got[caller] + row,
                                                 [](std::uint8_t byte) { return byte == fill; })) {
            continue;
        }
        for (std::size_t k = 0; k < row; ++k) {
            const std::uint8_t byte = got[caller + k];
            bool allowed = false;
            if (end <= delivered_to) {
                allowed = byte == clean[caller + k];
            } else if (s.depth == 24 && start + k < delivered_to) {
                allowed = byte == clean[caller + k] || byte == fill;
            } else {
                allowed = byte == fill;
            }
            if (!allowed) {
                return "file row " + std::to_string(r) + " byte " + std::to_string(k) + " is " +
                       std::to_string(byte) + " with the file delivered to offset " +
                       std::to_string(delivered_to);
            }
        }
    }
    for (std::size_t k = s.buffer_bytes(); k < got.size(); ++k) {
        if (got[k] != fill) {
            return "guard byte " + std::to_string(k - s.buffer_bytes()) + " written";
        }
    }
    return "";
}

using LoadFailures = fault_walk;

TEST_F(LoadFailures, ReadBmpFileAtEveryFailurePoint) {
    for (const subject& s : subjects()) {
        const std::string file = dir.write("subject.bmp", s.builder.build());
        fault::reset();
        const load_run clean = run_loader(file, s.buffer_bytes());
        ASSERT_EQ(clean.status, 0) << s.name;
        ASSERT_EQ(clean.printed, "") << s.name;
        ASSERT_TRUE(fault::balanced()) << s.name << ": " << fault::describe_balance();
        ASSERT_EQ(check_rows(s, clean.buffer, clean.buffer, s.rows_end()), "") << s.name;
        // The reader stops at the last row the image needs, except that the
        // opening read may take a small file's trailing bytes too.
        const std::uint64_t file_size = s.builder.build().size();
        EXPECT_EQ(clean.counted.bytes_delivered,
                  std::max(s.rows_end(), std::min<std::uint64_t>(file_size, opening_read_capacity)))
            << s.name;

        const std::vector<failure_point> points = failure_points(s, opening_read_capacity);
        for (const failure_point& point : points) {
            point.arm();
            const load_run run = run_loader(file, s.buffer_bytes());
            const std::string where = point.describe(s.name);
            ASSERT_GE(run.counted.injections_fired, 1) << where;

            bmp_status status = -2;
            std::string message = read_failed;
            bool cells_set = true;
            std::uint64_t delivered_to = 0;  // rows wholly before this offset are placed
            switch (point.primary.op) {
                case operation::open: status = -1, message = open_failed, cells_set = false; break;
                case operation::read:
                    delivered_to = static_cast<std::uint64_t>(run.counted.read_stopped_at);
                    if (delivered_to >= s.rows_end()) {
                        // Past the last row: a failure in bytes the image does not need
                        // is none of the load's. Only the opening read goes there.
                        ASSERT_EQ(point.primary.nth, 1) << where << ": read past the last row";
                        status = point.close_fails_too ? -2 : 0, message = "";
                        delivered_to = s.rows_end();
                    } else if (delivered_to < headers_end) {
                        status = -3, cells_set = false;
                    }
                    break;
                case operation::allocate: break;
                case operation::close:
                    status = -2, message = "", delivered_to = s.rows_end();
                    break;
                default: FAIL() << where << ": no such operation in a load";
            }
            EXPECT_EQ(run.status, status) << where;
            EXPECT_EQ(run.printed, message) << where;
            EXPECT_LE(run.counted.messages.size(), 1u) << where << ": one line per call";
            EXPECT_EQ(run.width, cells_set ? s.builder.width : unset) << where;
            EXPECT_EQ(run.height, cells_set ? s.builder.height : unset) << where;
            EXPECT_EQ(check_rows(s, clean.buffer, run.buffer, delivered_to), "") << where;
            EXPECT_LE(run.counted.reads_after_end, point.ends_opening_read() ? 1 : 0)
                << where << ": read on after the file ended";
            EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
        }
        std::printf("read_BMP_file, %s: %zu failure points\n", s.name, points.size());
    }
}

TEST_F(LoadFailures, ReadBmpHeaderAtEveryFailurePoint) {
    for (const subject& s : subjects()) {
        const std::string file = dir.write("subject.bmp", s.builder.build());
        fault::reset();
        const header_run clean = run_header(file);
        ASSERT_EQ(clean.status, 0) << s.name;
        ASSERT_EQ(clean.printed, "") << s.name;
        ASSERT_EQ(clean.info.bits_per_pixel, s.depth) << s.name;
        ASSERT_TRUE(fault::balanced()) << s.name << ": " << fault::describe_balance();
        EXPECT_EQ(clean.counted.bytes_delivered, headers_end) << s.name;
        EXPECT_EQ(clean.counted.calls[static_cast<int>(operation::allocate)], 0) << s.name;

        const std::vector<failure_point> points = failure_points(s, headers_end);
        for (const failure_point& point : points) {
            point.arm();
            const header_run run = run_header(file);
            const std::string where = point.describe(s.name);
            ASSERT_GE(run.counted.injections_fired, 1) << where;

            bmp_status status = -1;
            std::string message;
            bool filled = false;
            switch (point.primary.op) {
                case operation::open: message = open_failed; break;
                case operation::read: {
                    const auto delivered_to =
                        static_cast<std::uint64_t>(run.counted.read_stopped_at);
                    ASSERT_LT(delivered_to, headers_end) << where << ": read past the headers";
                    status = delivered_to < 14 ? -3 : -2, message = read_failed;
                    break;
                }
                case operation::close: filled = true; break;
                default: FAIL() << where << ": no such operation in a header query";
            }
            EXPECT_EQ(run.status, status) << where;
            EXPECT_EQ(run.printed, message) << where;
            const bmp_info expected =
                filled ? clean.info : bmp_info{unset, unset, unset, unset, unset};
            EXPECT_EQ(run.info.width, expected.width) << where;
            EXPECT_EQ(run.info.height, expected.height) << where;
            EXPECT_EQ(run.info.bits_per_pixel, expected.bits_per_pixel) << where;
            EXPECT_EQ(run.info.resolution, expected.resolution) << where;
            EXPECT_EQ(run.info.height_again, expected.height_again) << where;
            EXPECT_LE(run.counted.reads_after_end, point.ends_opening_read() ? 1 : 0)
                << where << ": read on after the file ended";
            EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
        }
        std::printf("read_BMP_header, %s: %zu failure points\n", s.name, points.size());
    }
}

}  // namespace
}  // namespace tavbmp::test

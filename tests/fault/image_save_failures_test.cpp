// save_BMP_image walked through every failure the platform can give it, in
// every layout: the stream open, each write (refused whole or taken
// halfway), the staging buffer and the final close, alone and together with
// a failing close. Every run must return -1 with the failing call's errno,
// keep what was written, print nothing and give back the stream and the
// buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fault/fault_platform.h"
#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

using fault::effect;
using fault::operation;

// Each image is first saved with nothing armed, and that clean run supplies both the reference
// file and, through the platform's call counts, the list of calls to fail. The image is then saved
// again once per failure point, and status, errno, file, output and resource balance are compared
// with what that point calls for. The fault platform's state is shared by all runs, so each one
// needs reset, then arm, then save, in that order. EBADF is an errno that no injected failure
// uses, so a value left over from before the call can't pass for a reported one.
constexpr int errno_before = EBADF;

struct subject {
    std::int32_t layout;
    // A stride of 0 means packed rows.
    std::int32_t width, height, stride;  // strides wider than the pixel bytes
};

// Then images tall enough to take several batches, with rows converted
// (RGB, RGBA) or long enough to go out uncopied (BGRA, GRAY).
const subject subjects[] = {
    {BMP_LAYOUT_GRAY, 5, 3, 7},        {BMP_LAYOUT_BGR, 3, 4, 11},
    {BMP_LAYOUT_RGB, 3, 4, 0},         {BMP_LAYOUT_BGRA, 2, 3, 9},
    {BMP_LAYOUT_RGBA, 2, 3, 0},        {BMP_LAYOUT_RGBA, 401, 400, 1605},
    {BMP_LAYOUT_BGRA, 701, 300, 2805}, {BMP_LAYOUT_GRAY, 2049, 300, 2050},
};

struct save_run {
    bmp_status status;
    int error;
    std::string printed;
    bool file_exists;
    bytes file;
    fault::tally counted;
};

// The layout is passed apart from the subject so that the refusal test can pair valid dimensions
// with an invalid layout. errno is set just before the save and copied right after it, because
// ending the capture or reading the file could change it.
save_run run_save(const std::string& file, const subject& s, const bytes& pixels,
                  std::int32_t layout) {
    save_run run;
    testing::internal::CaptureStdout();
    errno = errno_before;
    run.status =
        save_BMP_image(file.c_str(), pixels.data(), s.width, s.height, 300, layout, s.stride);
    run.error = errno;
    run.printed = testing::internal::GetCapturedStdout();
    run.file_exists = std::filesystem::exists(file);
    run.file = run.file_exists ? read_whole_file(file) : bytes{};
    run.counted = fault::counts();
    return run;
}

// Close gets EIO, which no other operation uses, so a close error that replaces an earlier write
// or allocation error shows up in errno.
int error_for(operation op) {
    switch (op) {
        case operation::stream_open: return EACCES;
        case operation::allocate: return ENOMEM;
        case operation::stream_close: return EIO;
        default: return ENOSPC;
    }
}

struct failure_point {
    fault::injection primary;
    bool close_fails_too;
};

// Call this after a clean run and before the next reset, since the calls to visit come from the
// platform's own state. One visited write yields four points: refused or half taken, each with and
// without a failing close. A visited allocation yields two.
std::vector<failure_point> failure_points() {
    std::vector<failure_point> points;
    for (const operation op : {operation::stream_open, operation::stream_write, operation::allocate,
                               operation::stream_close}) {
        for (const int nth : fault::calls_to_visit(op)) {
            const std::vector<effect> effects =
                op == operation::stream_write
                    ? std::vector<effect>{effect::fail, effect::fail_after_half}
                    : std::vector<effect>{effect::fail};
            for (const effect what : effects) {
                points.push_back({{op, nth, what, error_for(op)}, false});
                // A failed open leaves no stream to close, and a failing close is already the
                // primary failure, so neither is paired.
                if (op != operation::stream_close && op != operation::stream_open) {
                    points.push_back({{op, nth, what, error_for(op)}, true});
                }
            }
        }
    }
    return points;
}

// The size test comes first because std::equal would otherwise read past the end of a shorter
// whole. An empty file counts as a prefix.
bool is_prefix(const bytes& part, const bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

const char* layout_name(std::int32_t layout) {
    static const char* const names[] = {"?", "GRAY", "BGR", "RGB", "BGRA", "RGBA"};
    return layout >= 1 && layout <= 5 ? names[layout] : "?";
}

class ImageSaveFailures : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so no armed failure reaches the next test.
    void TearDown() override { fault::reset(); }
    scratch_dir dir;
};

TEST_F(ImageSaveFailures, EveryFailurePointReturnsTheFailingCallsError) {
    for (const subject& s : subjects) {
        const std::string label = std::string(layout_name(s.layout)) + " " +
                                  std::to_string(s.width) + " x " + std::to_string(s.height);
        // Relies on the order of the layout constants: GRAY, then the three-byte BGR and RGB, then
        // the four-byte ones.
        const std::size_t pixel_bytes = s.layout == BMP_LAYOUT_GRAY  ? 1
                                        : s.layout <= BMP_LAYOUT_RGB ? 3
                                                                     : 4;
        // RGB 3 wide with stride 0 steps 9 bytes; BGRA 2 wide with stride 9 has 8 pixel bytes and
        // one of padding.
        const std::size_t step = s.stride == 0 ? pixel_bytes * static_cast<std::size_t>(s.width)
                                               : static_cast<std::size_t>(s.stride);
        bytes pixels(step * static_cast<std::size_t>(s.height));
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            // 53 is odd, so any 256 consecutive bytes all differ (7, 60, 113, ...) and shifted or
            // misplaced data breaks the prefix check.
            pixels[k] = static_cast<std::uint8_t>(k * 53 + 7);
        }
        const std::string file = dir.path("saved.bmp");
        fault::reset();
        const save_run clean = run_save(file, s, pixels, s.layout);
        ASSERT_EQ(clean.status, 0) << label;
        ASSERT_EQ(clean.error, 0) << label;
        ASSERT_TRUE(fault::balanced()) << label << ": " << fault::describe_balance();
        ASSERT_EQ(clean.file.size(), clean.counted.bytes_accepted) << label;

        const std::vector<failure_point> points = failure_points();
        for (const failure_point& point : points) {
            // Without this, a file left by the previous run would make the existence checks
            // meaningless.
            std::filesystem::remove(file);
            fault::reset();
            fault::arm(point.primary);
            if (point.close_fails_too) {
                fault::arm({operation::stream_close, 1, effect::fail, EIO});
            }
            const save_run run = run_save(file, s, pixels, s.layout);
            const std::string where = label + ": " + fault::name_of(point.primary.op) + " #" +
                                      std::to_string(point.primary.nth) + " " +
                                      fault::name_of(point.primary.what) +
                                      (point.close_fails_too ? ", and the close fails" : "");
            // If nothing fired, the save ran clean and the checks below would say nothing about
            // this point.
            ASSERT_GE(run.counted.injections_fired, 1) << where;
            EXPECT_EQ(run.status, BMP_ERR_FILE) << where;
            EXPECT_EQ(run.error, point.primary.error) << where << ": errno " << run.error;
            EXPECT_EQ(run.printed, "") << where;
            if (point.primary.op == operation::stream_open) {
                EXPECT_FALSE(run.file_exists) << where;
            } else {
                // Applies to a failed allocation too: the stream is expected to be open by then,
                // even if the file is still empty.
                EXPECT_TRUE(run.file_exists) << where;
                EXPECT_TRUE(is_prefix(run.file, clean.file)) << where;
                // Together with the prefix check, this shows that the accepted half of a cut write
                // stays in the file.
                EXPECT_EQ(run.file.size(), run.counted.bytes_accepted) << where;
            }
            EXPECT_TRUE(fault::balanced()) << where << ": " << fault::describe_balance();
        }
        std::printf("save_BMP_image, %s: %zu failure points\n", label.c_str(), points.size());
    }
}

// Refused arguments are refused before any file, stream or block is taken.
TEST_F(ImageSaveFailures, RefusedArgumentsTouchNoPlatformService) {
    // The first subject needs only 3 rows of 7 bytes, 21 in all, so the buffer is large enough and
    // the layout is the only reason to refuse.
    const bytes pixels(64, 1);
    for (const std::int32_t layout : {0, 6, -1}) {
        const std::string file = dir.path("refused.bmp");
        fault::reset();
        const save_run run = run_save(file, subjects[0], pixels, layout);
        EXPECT_EQ(run.status, BMP_ERR_FILE) << layout;
        EXPECT_EQ(run.error, EINVAL) << layout;
        EXPECT_FALSE(run.file_exists) << layout;
        for (int op = 0; op < fault::operation_count; ++op) {
            EXPECT_EQ(run.counted.calls[static_cast<std::size_t>(op)], 0)
                << layout << ": " << fault::name_of(static_cast<operation>(op));
        }
    }
}

}  // namespace
}  // namespace tavbmp::test

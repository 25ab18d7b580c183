// Eight threads at once, many times over: all read the same file, each saves
// its own, and each provokes both reader messages. Every result must be the
// one a single thread gets, every message line whole. Run under
// ThreadSanitizer by its own stage, this also shows the library shares no
// state between calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_builder.h"
#include "support/last_error.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

constexpr int thread_count = 8;
// With eight threads, each message is expected 8 * 40 = 320 times.
constexpr int rounds = 40;
// Both texts must equal the library's output byte for byte, line end included, because the test
// counts whole lines by their text.
constexpr char open_failed[] = "ERROR: CreateFile () failed..\n";
constexpr char not_bmp[] = "ERROR: NOT BMP file\n";

// What one header read and one full load give back. Two results are equal only when every field
// and every byte of the buffer agree.
struct load_result {
    bmp_status header_status;
    bmp_info info;
    bmp_status load_status;
    std::int32_t width, height;
    bytes pixels;

    bool operator==(const load_result& other) const {
        return header_status == other.header_status && info.width == other.info.width &&
               info.height == other.info.height &&
               info.bits_per_pixel == other.info.bits_per_pixel &&
               info.resolution == other.info.resolution &&
               info.height_again == other.info.height_again && load_status == other.load_status &&
               width == other.width && height == other.height && pixels == other.pixels;
    }
};

// The result and the buffer start as zeros, so whatever a reader leaves unwritten compares equal
// from one call to the next. read_BMP_file is given no capacity: `buffer_bytes` must already be
// enough for the image.
load_result load(const std::string& file, std::size_t buffer_bytes) {
    load_result result{};
    result.header_status = read_BMP_header(file.c_str(), &result.info);
    result.pixels.assign(buffer_bytes, 0);
    result.load_status =
        read_BMP_file(file.c_str(), result.pixels.data(), &result.width, &result.height);
    return result;
}

// Thread k saves its own image: depths 1, 8 and 24 in turn, contents its own.
struct save_job {
    int depth;
    std::int32_t width, height, stride;
    bytes pixels;
};

save_job job_for(int thread) {
    // Threads 0, 3 and 6 get depth 1, threads 1, 4 and 7 depth 8, threads 2 and 5 depth 24.
    const int depth = thread % 3 == 0 ? 1 : thread % 3 == 1 ? 8 : 24;
    const std::int32_t width = 37 + thread;
    const std::int32_t height = 29;
    // Rows are packed without padding: thread 0 has 37 pixels of 1 bit in (37 + 7) / 8 = 5 bytes,
    // thread 2 has 39 pixels of 24 bits in 117 bytes.
    const std::int32_t stride = depth == 1 ? (width + 7) / 8 : width * depth / 8;
    save_job job{depth, width, height, stride, bytes(static_cast<std::size_t>(stride * height))};
    for (std::size_t k = 0; k < job.pixels.size(); ++k) {
        // The factor differs per thread, so data mixed up between threads would show: thread 0
        // starts 11, 14, 17 and thread 1 starts 11, 15, 19.
        job.pixels[k] = static_cast<std::uint8_t>(k * (thread + 3) + 11);
    }
    return job;
}

bmp_status save(const std::string& file, const save_job& job) {
    return save_bmp(file.c_str(), job.pixels.data(), job.width, job.height, 150, job.depth,
                    job.stride);
}

TEST(ConcurrentCalls, EightThreadsGetTheSingleThreadedResults) {
    scratch_dir dir;
    bmp_builder shared_image;
    shared_image.width = 61, shared_image.height = 47, shared_image.bit_count = 8;
    for (int k = 0; k < 256; ++k) {
        shared_image.palette.insert(
            shared_image.palette.end(),
            {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k), 9, 0});
    }
    // A stored row of 61 one-byte pixels is padded to 64, the next multiple of 4.
    shared_image.pixels.resize(64 * 47);
    for (std::size_t k = 0; k < shared_image.pixels.size(); ++k) {
        shared_image.pixels[k] = static_cast<std::uint8_t>(k * 7);
    }
    const std::string shared_file = dir.write("shared.bmp", shared_image.build());
    const std::string not_a_bmp = dir.write("text.bmp", bytes(100, 'x'));
    const std::string missing = dir.path("missing.bmp");
    // Loaded pixels take 3 bytes each: 183 per row, rounded up to 184, times 47 rows is 8648
    // bytes.
    const std::size_t shared_buffer = 4 * ((3 * 61 + 3) / 4) * 47;

    // The single-threaded answers.
    const load_result expected_load = load(shared_file, shared_buffer);
    // Without this check, a load that fails the same way everywhere would pass for agreement.
    ASSERT_EQ(expected_load.load_status, 0);
    std::vector<save_job> jobs;
    std::vector<bytes> expected_files;
    for (int t = 0; t < thread_count; ++t) {
        jobs.push_back(job_for(t));
        const std::string file = dir.path("expected-" + std::to_string(t) + ".bmp");
        ASSERT_EQ(save(file, jobs.back()), 0);
        expected_files.push_back(read_whole_file(file));
    }

    // The threads only count what went wrong; the expectations are checked after the join, on the
    // main thread. The jobs and expected files are complete before any thread starts and are only
    // read from then on.
    std::atomic<int> wrong_loads{0}, wrong_saves{0}, wrong_statuses{0};
    const auto work = [&](int t) {
        const std::string own_file = dir.path("thread-" + std::to_string(t) + ".bmp");
        for (int round = 0; round < rounds; ++round) {
            if (!(load(shared_file, shared_buffer) == expected_load)) {
                ++wrong_loads;
            }
            // A non-zero code is planted first, so finding 0 afterwards shows that a successful
            // save cleared it. The order in the condition matters: the code is read straight after
            // the save, before reading the file back can change it.
            set_save_error(some_error);
            if (save(own_file, jobs[static_cast<std::size_t>(t)]) != 0 || save_error() != 0 ||
                read_whole_file(own_file) != expected_files[static_cast<std::size_t>(t)]) {
                ++wrong_saves;
            }
            bmp_info info{};
            std::int32_t width = 0, height = 0;
            // One byte is enough, since the file is missing and there are no pixels to deliver.
            std::uint8_t pixel = 0;
            if (read_BMP_header(not_a_bmp.c_str(), &info) != -3 ||
                read_BMP_file(missing.c_str(), &pixel, &width, &height) != -1) {
                ++wrong_statuses;
            }
        }
    };
    // stdout belongs to the whole process, so one capture spans all threads: it starts before the
    // first and ends after the last has joined.
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back(work, t);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(wrong_loads.load(), 0);
    EXPECT_EQ(wrong_saves.load(), 0);
    EXPECT_EQ(wrong_statuses.load(), 0);
    // Each message whole on its own line, as many as were provoked.
    std::map<std::string, int> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        // getline drops the line end, so it is put back to match the constants. Two messages run
        // into each other would make a key of their own.
        ++lines[line + "\n"];
    }
    // The maps must match exactly, so this also requires the good loads and saves to print
    // nothing.
    const std::map<std::string, int> expected_lines = {{not_bmp, thread_count * rounds},
                                                       {open_failed, thread_count * rounds}};
    EXPECT_EQ(lines, expected_lines);
}

}  // namespace
}  // namespace tavbmp::test

// The POSIX scatter and gather calls: more pieces than one readv or writev
// takes, empty pieces, the end of the file, a full disk, and transfers that a
// pipe cuts short or a signal interrupts, also a whole load through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "frame/platform.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

constexpr std::uint8_t untouched = 0xAA;

bytes counting_bytes(std::size_t count) {
    bytes out(count);
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
    }
    return out;
}

// Piece sizes 0, 1, 2, 3, 0, 1, ...: empty pieces among them, and far more
// pieces than one system call takes.
std::vector<std::uint32_t> piece_sizes(std::size_t count) {
    std::vector<std::uint32_t> sizes(count);
    for (std::size_t k = 0; k < count; ++k) {
        sizes[k] = static_cast<std::uint32_t>(k % 4);
    }
    return sizes;
}

constexpr std::size_t many_pieces = 3 * IOV_MAX + 7;

TEST(ScatteredRead, FillsThePiecesInOrderAndStopsAtTheirTotalOrTheEndOfTheFile) {
    scratch_dir dir;
    const std::vector<std::uint32_t> sizes = piece_sizes(many_pieces);
    std::size_t total = 0;
    for (const std::uint32_t size : sizes) {
        total += size;
    }
    struct read_case {
        const char* name;
        std::size_t file_size;
    };
    const read_case cases[] = {
        {"the file goes on past the pieces", total + 100},
        {"the file ends within the pieces", total - total / 3},
    };
    for (const read_case& c : cases) {
        const bytes content = counting_bytes(c.file_size);
        const std::string path = dir.write("data.bin", content);
        bytes destination(total, untouched);
        std::vector<platform::read_piece> pieces;
        std::size_t at = 0;
        for (const std::uint32_t size : sizes) {
            pieces.push_back({destination.data() + at, size});
            at += size;
        }
        platform::read_handle handle{};
        platform::opening_read nothing_first{nullptr, 0, 0, false};
        ASSERT_TRUE(platform::open_for_reading({path.c_str(), nullptr}, &handle, &nothing_first)) << c.name;
        std::uint64_t delivered = 0;

        EXPECT_TRUE(platform::read_scattered(handle, pieces.data(), pieces.size(), &delivered)) << c.name;
        const std::size_t expected_count = std::min(total, c.file_size);
        EXPECT_EQ(delivered, expected_count) << c.name;
        bytes expected = content;
        expected.resize(expected_count);
        expected.resize(total, untouched);
        EXPECT_EQ(destination, expected) << c.name;
        // Nothing past the pieces was taken from the file.
        std::uint8_t next = 0;
        std::uint32_t next_count = 0;
        ASSERT_TRUE(platform::read(handle, &next, 1, &next_count)) << c.name;
        if (c.file_size > total) {
            EXPECT_EQ(next_count, 1u) << c.name;
            EXPECT_EQ(next, content[total]) << c.name;
        } else {
            EXPECT_EQ(next_count, 0u) << c.name;
        }
        EXPECT_TRUE(platform::close(handle)) << c.name;
    }
}

TEST(GatheredWrite, WritesThePiecesInOrderAndReportsAFullDisk) {
    scratch_dir dir;
    const std::vector<std::uint32_t> sizes = piece_sizes(many_pieces);
    const bytes source = counting_bytes(4 * many_pieces);
    std::vector<platform::write_piece> pieces;
    bytes expected;
    std::size_t at = 0;
    for (const std::uint32_t size : sizes) {
        pieces.push_back({source.data() + at, size});
        expected.insert(expected.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                        source.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size + 1;  // pieces need not be next to each other in memory
    }

    const std::string path = dir.path("out.bin");
    platform::write_stream* stream = platform::open_for_writing({path.c_str(), nullptr});
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(platform::write_gathered(stream, pieces.data(), pieces.size()), expected.size());
    EXPECT_TRUE(platform::close(stream));
    EXPECT_EQ(read_whole_file(path), expected);

    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    stream = platform::open_for_writing({"/dev/full", nullptr});
    ASSERT_NE(stream, nullptr);
    platform::set_last_error(0);
    EXPECT_LT(platform::write_gathered(stream, pieces.data(), pieces.size()), expected.size());
    EXPECT_EQ(platform::last_error(), static_cast<platform::error_code>(ENOSPC));
    platform::close(stream);
}

// A pipe hands over at most what its other end has written, and a signal
// that arrives while a call waits interrupts it (no SA_RESTART here): both
// transfers must still move every byte, in order.
class InterruptedTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
        // A failing test closes its end early; that must fail the test, not end the run.
        previous_pipe_ = ::signal(SIGPIPE, SIG_IGN);
        fifo_ = dir_.path("pipe");
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    }
    void TearDown() override {
        sigaction(SIGUSR1, &previous_, nullptr);
        ::signal(SIGPIPE, previous_pipe_);
    }

    // Moves `content` through the pipe a little at a time from (or into) a
    // helper thread that keeps signalling the calling thread.
    static void trickle(int descriptor, bytes& content, bool helper_writes, pthread_t victim) {
        constexpr std::size_t chunk = 1000;
        for (std::size_t at = 0; at < content.size();) {
            const std::size_t count = std::min(chunk, content.size() - at);
            const ssize_t moved = helper_writes ? ::write(descriptor, content.data() + at, count)
                                                : ::read(descriptor, content.data() + at, count);
            if (moved > 0) {
                at += static_cast<std::size_t>(moved);
            } else if (moved == 0 || errno != EINTR) {
                break;
            }
            if (at % (8 * chunk) < chunk) {
                pthread_kill(victim, SIGUSR1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    scratch_dir dir_;
    std::string fifo_;
    struct sigaction previous_ {};
    sighandler_t previous_pipe_ = SIG_DFL;
};

TEST_F(InterruptedTransfer, ScatteredReadResumesUntilEveryPieceIsFull) {
    bytes content = counting_bytes(200 * 1024);
    const pthread_t reader = pthread_self();
    std::thread helper([&] {
        const int descriptor = ::open(fifo_.c_str(), O_WRONLY);
        trickle(descriptor, content, true, reader);
        ::close(descriptor);
    });
    platform::read_handle handle{};
    platform::opening_read nothing_first{nullptr, 0, 0, false};
    ASSERT_TRUE(platform::open_for_reading({fifo_.c_str(), nullptr}, &handle, &nothing_first));
    bytes destination(content.size(), untouched);
    std::vector<platform::read_piece> pieces;
    for (std::size_t at = 0; at < destination.size(); at += 100) {
        pieces.push_back({destination.data() + at, 100});
    }
    std::uint64_t delivered = 0;
    EXPECT_TRUE(platform::read_scattered(handle, pieces.data(), pieces.size(), &delivered));
    platform::close(handle);
    helper.join();
    EXPECT_EQ(delivered, content.size());
    EXPECT_EQ(destination, content);
}

TEST_F(InterruptedTransfer, GatheredWriteResumesUntilEveryPieceIsWritten) {
    const bytes content = counting_bytes(400 * 1024);  // several pipe buffers
    bytes received(content.size(), untouched);
    const pthread_t writer = pthread_self();
    std::thread helper([&] {
        const int descriptor = ::open(fifo_.c_str(), O_RDONLY);
        trickle(descriptor, received, false, writer);
        ::close(descriptor);
    });
    platform::write_stream* stream = platform::open_for_writing({fifo_.c_str(), nullptr});
    ASSERT_NE(stream, nullptr);
    std::vector<platform::write_piece> pieces;
    for (std::size_t at = 0; at < content.size(); at += 200) {
        pieces.push_back({content.data() + at, 200});
    }
    EXPECT_EQ(platform::write_gathered(stream, pieces.data(), pieces.size()), content.size());
    EXPECT_TRUE(platform::close(stream));
    helper.join();
    EXPECT_EQ(received, content);
}

// The opening read of a pipe brings only what its writer has written so far:
// that is not the end of the file, and the load goes on reading.
TEST_F(InterruptedTransfer, LoadReadsOnWhenThePipeGivesLessThanTheOpeningReadAsks) {
    bmp_builder image;
    image.width = 50;  // rows of 152 bytes: a file of 6134, well below the opening read
    image.height = 40;
    image.pixels = counting_bytes(152 * 40);
    bytes content = image.build();
    const pthread_t reader = pthread_self();
    std::thread helper([&] {
        const int descriptor = ::open(fifo_.c_str(), O_WRONLY);
        trickle(descriptor, content, true, reader);
        ::close(descriptor);
    });
    bytes pixels(image.pixels.size(), untouched);
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_EQ(read_BMP_file(fifo_.c_str(), pixels.data(), &width, &height), BMP_OK);
    helper.join();
    EXPECT_EQ(width, 50);
    for (std::size_t y = 0; y < 40; ++y) {
        const auto file_row = image.pixels.begin() + static_cast<std::ptrdiff_t>(152 * (39 - y));
        EXPECT_TRUE(std::equal(file_row, file_row + 152, pixels.begin() + static_cast<std::ptrdiff_t>(152 * y)))
            << "row " << y;
    }
}

// A pipe cannot seek: a save into one writes the file front to back, the
// same bytes as into a regular file, whatever the path its rows take.
TEST_F(InterruptedTransfer, SaveIntoAPipeWritesTheSameBytesAsIntoAFile) {
    struct save_case {
        const char* name;
        std::int32_t width, height, depth;
    };
    const save_case cases[] = {
        {"1-bit, staged", 333, 200, 1},
        {"24-bit, small rows staged", 50, 300, 24},
        {"24-bit, large rows gathered", 1000, 150, 24},
    };
    for (const save_case& c : cases) {
        const std::int32_t stride = c.depth == 1 ? (c.width + 7) / 8 : c.width * c.depth / 8;
        const bytes pixels = counting_bytes(static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.height));
        const std::string file = dir_.path("saved.bmp");
        ASSERT_EQ(save_bmp(file.c_str(), pixels.data(), c.width, c.height, 300, c.depth, stride), BMP_OK) << c.name;
        const bytes expected = read_whole_file(file);
        bytes received(expected.size() + 1, untouched);  // one byte more: nothing after the file
        std::size_t got = 0;
        std::thread helper([&] {
            const int descriptor = ::open(fifo_.c_str(), O_RDONLY);
            for (ssize_t moved = 1; moved > 0 && got < received.size(); got += static_cast<std::size_t>(moved)) {
                moved = ::read(descriptor, received.data() + got, received.size() - got);
                if (moved < 0) {
                    break;
                }
            }
            ::close(descriptor);
        });
        EXPECT_EQ(save_bmp(fifo_.c_str(), pixels.data(), c.width, c.height, 300, c.depth, stride), BMP_OK) << c.name;
        helper.join();
        received.resize(got);
        EXPECT_EQ(received, expected) << c.name;
    }
}

}  // namespace
}  // namespace tavbmp::test

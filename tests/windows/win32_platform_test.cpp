// The Windows platform layer's scattered reads and gathered writes, called
// directly: many pieces, empty pieces, the end of the file, a full disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "frame/platform.h"
#include "support/scratch_dir.h"

namespace tavbmp::test {
namespace {

// Fill for the destination: bytes the read does not reach must still hold it afterwards.
constexpr std::uint8_t untouched = 0xAA;
// 3079 pieces. With sizes 0 to 3 in turn they add up to 769 x 6 + 3 = 4617 bytes.
constexpr std::size_t many_pieces = 3 * 1024 + 7;
// Larger than the buffer of a save's stream (256 KiB).
constexpr std::uint32_t past_the_stream_buffer = 512 * 1024 + 3;

bytes counting_bytes(std::size_t count) {
    bytes out(count);
    for (std::size_t k = 0; k < count; ++k) {
        // k * 7 alone would repeat every 256 bytes. Adding k / 251 shifts the pattern, so data
        // taken from a wrong offset is likely to differ: byte 251 is 222, not 221.
        out[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
    }
    return out;
}

// Piece sizes 0, 1, 2, 3, 0, 1, ...: empty pieces among them.
std::vector<std::uint32_t> piece_sizes(std::size_t count) {
    std::vector<std::uint32_t> sizes(count);
    for (std::size_t k = 0; k < count; ++k) {
        sizes[k] = static_cast<std::uint32_t>(k % 4);
    }
    return sizes;
}

TEST(Win32ScatteredRead, FillsThePiecesInOrderAndStopsAtTheirTotalOrTheEndOfTheFile) {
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
    // With a total of 4617 the files have 4717 and 3078 bytes, so the second leaves 1539 bytes of
    // the destination unfilled.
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
            // The pieces point into destination, which must not be resized from here on. An empty
            // piece shares its address with the one after it.
            pieces.push_back({destination.data() + at, size});
            at += size;
        }
        platform::read_handle handle{};
        // Asks for no bytes at the open, as the scattered read is expected to begin at byte 0 of
        // the file.
        platform::opening_read nothing_first{nullptr, 0, 0, false};
        ASSERT_TRUE(platform::open_for_reading({path.c_str(), nullptr}, &handle, &nothing_first)) << c.name;
        std::uint64_t delivered = 0;

        // Reaching the end of the file is still success; only delivered tells that the pieces were
        // not all filled.
        EXPECT_TRUE(platform::read_scattered(handle, pieces.data(), pieces.size(), &delivered))
            << c.name;
        const std::size_t expected_count = std::min(total, c.file_size);
        EXPECT_EQ(delivered, expected_count) << c.name;
        bytes expected = content;
        // Two steps: cut to what the file can supply, then pad to the full length with the fill
        // value.
        expected.resize(expected_count);
        expected.resize(total, untouched);
        EXPECT_EQ(destination, expected) << c.name;
        // Nothing past the pieces was taken from the file.
        std::uint8_t next = 0;
        std::uint32_t next_count = 0;
        // Reading one more byte shows where the file position stands: at content[4617] in the
        // longer file, at the end in the shorter, where the read succeeds with a count of 0.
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

TEST(Win32GatheredWrite, WritesThePiecesInOrderAndReportsAFullDisk) {
    scratch_dir dir;
    std::vector<std::uint32_t> sizes = piece_sizes(many_pieces);
    sizes.push_back(past_the_stream_buffer);
    // Each small piece uses at most 3 bytes and a gap of 1, so 4 bytes a piece plus the large last
    // piece cover all offsets.
    const bytes source = counting_bytes(4 * many_pieces + past_the_stream_buffer);
    std::vector<platform::write_piece> pieces;
    bytes expected;
    std::size_t at = 0;
    for (const std::uint32_t size : sizes) {
        pieces.push_back({source.data() + at, size});
        // Only the pieces' own bytes are expected; a gap byte in the file would mean that the
        // pieces had been written as one block.
        expected.insert(expected.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                        source.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size + 1;  // pieces need not be next to each other in memory
    }

    const std::string path = dir.path("out.bin");
    platform::write_stream* stream = platform::open_for_writing({path.c_str(), nullptr});
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(platform::write_gathered(stream, pieces.data(), pieces.size()), expected.size());
    // The stream is closed before the file is read back, since buffered bytes may reach it only
    // then.
    EXPECT_TRUE(platform::close(stream));
    EXPECT_EQ(read_whole_file(path), expected);

    // Wine maps drive Z: to the Unix root; /dev/full takes no byte. The last
    // piece overflows the stream's buffer, so the gathered write itself fails.
    stream = platform::open_for_writing({"Z:\\dev\\full", nullptr});
    if (stream == nullptr) {
        GTEST_SKIP() << "Z:\\dev\\full is not available (it exists under Wine only)";
    }
    // Cleared so that the disk-full code below must come from the gathered write.
    platform::set_last_error(0);
    EXPECT_LT(platform::write_gathered(stream, pieces.data(), pieces.size()), expected.size());
    EXPECT_EQ(platform::last_error(), static_cast<platform::error_code>(ERROR_DISK_FULL));
    // The close fails too, and the code must still be ERROR_DISK_FULL after it, so a caller that
    // looks only at the close learns the cause.
    EXPECT_FALSE(platform::close(stream));
    EXPECT_EQ(platform::last_error(), static_cast<platform::error_code>(ERROR_DISK_FULL));
}

}  // namespace
}  // namespace tavbmp::test

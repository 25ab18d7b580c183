// Loading and saving in batches, through a platform layer over memory that
// can fail at any byte: rows that straddle batches, a file that ends or
// fails in the middle of a batch, and the one bounded staging buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/row_sizes.h"
#include "memory_platform.h"
#include "read/row_batches.h"
#include "read/row_loader.h"
#include "support/bmp_builder.h"
#include "tavbmp.h"
#include "write/save_plan.h"

namespace tavbmp::test {
namespace {

namespace memory = memory_platform;

constexpr std::uint8_t untouched = 0xAA;
constexpr std::size_t most_extra_memory = std::size_t{1} << 20;  // plus one row
const char read_failed[] = "ERROR: ReadFile () failed..\n";

bytes noise(std::size_t count, std::uint32_t seed) {
    bytes out(count);
    for (auto& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

struct load_case {
    const char* name;
    int depth;
    std::int32_t width;
    std::int32_t height;
};

// Pixels in a row one file row wider than the staging buffer: one row a batch.
constexpr std::int32_t wider_than_staging_1_bit = static_cast<std::int32_t>(8 * load_staging_bytes + 9);
constexpr std::int32_t wider_than_staging_8_bit = static_cast<std::int32_t>(load_staging_bytes + 5);

// Each path of the loader, every one long enough for several batches.
const load_case load_cases[] = {
    {"1-bit, 1004-byte rows staged", 1, 8001, 600},
    {"1-bit, 4-byte rows staged", 1, 13, 70000},
    {"1-bit, 8-byte rows staged", 1, 64, 70000},
    {"1-bit, rows larger than the staging buffer", 1, wider_than_staging_1_bit, 2},
    {"4-bit, odd width", 4, 2001, 600},
    {"8-bit", 8, 1001, 600},
    {"8-bit, rows larger than the staging buffer", 8, wider_than_staging_8_bit, 2},
    {"24-bit, small rows staged", 24, 333, 600},
    {"24-bit, large rows scattered", 24, 700, 1100},
};

// A file of random rows with trailing bytes the loader must never read, and
// the caller's buffer the library should make of it.
struct load_fixture {
    bytes file;
    std::uint64_t rows_start;
    std::int64_t file_row;
    std::int64_t caller_row;
    std::vector<bytes> expected_rows;  // top-down: pixel bytes of each caller row
};

// Palette entry i is (3i, 5i, 7i); entry 0 is black, so 1-bit rows are complemented.
bytes numbered_palette(int entries) {
    bytes palette;
    for (int i = 0; i < entries; ++i) {
        palette.insert(palette.end(), {static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(5 * i),
                                       static_cast<std::uint8_t>(7 * i), 0});
    }
    return palette;
}

load_fixture make_load_fixture(const load_case& c) {
    load_fixture f{};
    f.file_row = file_row_bytes(c.depth, c.width);
    f.caller_row = loaded_row_bytes(c.depth, c.width);
    bmp_builder builder;
    builder.width = c.width;
    builder.height = c.height;
    builder.bit_count = static_cast<std::uint16_t>(c.depth);
    builder.palette = numbered_palette(c.depth == 24 ? 0 : 1 << c.depth);
    builder.pixels = noise(static_cast<std::size_t>(f.file_row * c.height), static_cast<std::uint32_t>(c.width));
    f.file = builder.build();
    f.rows_start = f.file.size() - builder.pixels.size();
    const bytes trailing(100, 0x77);
    f.file.insert(f.file.end(), trailing.begin(), trailing.end());

    const auto pixel_bytes = static_cast<std::size_t>(c.depth == 1 ? f.caller_row : 3 * std::int64_t{c.width});
    for (std::int32_t y = 0; y < c.height; ++y) {
        const std::uint8_t* row = &builder.pixels[static_cast<std::size_t>(f.file_row * (c.height - 1 - y))];
        bytes expected(c.depth == 24 ? static_cast<std::size_t>(f.caller_row) : pixel_bytes);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (c.depth == 1) {
                expected[k] = static_cast<std::uint8_t>(~row[k]);
            } else if (c.depth == 24) {
                expected[k] = row[k];  // the padding too: 24-bit rows land whole
            } else {
                const std::size_t pixel = k / 3;
                const int index = c.depth == 8 ? row[pixel]
                                  : pixel % 2 == 0 ? row[pixel / 2] >> 4
                                                   : row[pixel / 2] & 0x0F;
                expected[k] = static_cast<std::uint8_t>(index * (k % 3 == 0 ? 3 : k % 3 == 1 ? 5 : 7));
            }
        }
        f.expected_rows.push_back(expected);
    }
    return f;
}

// Checks that the first `placed` file rows (the caller's last rows) hold the
// image and that the rows above them were not written, except, when
// `partial_row_written`, the one row the file ended in.
void expect_rows(const load_case& c, const load_fixture& f, const bytes& buffer, std::int32_t placed,
                 bool partial_row_written, const std::string& context) {
    for (std::int32_t y = 0; y < c.height; ++y) {
        const std::int32_t file_row_index = c.height - 1 - y;
        const std::uint8_t* row = &buffer[static_cast<std::size_t>(f.caller_row * y)];
        const bytes& want = f.expected_rows[static_cast<std::size_t>(y)];
        if (file_row_index < placed) {
            ASSERT_TRUE(std::equal(want.begin(), want.end(), row)) << context << ": caller row " << y;
            // Expanded rows: the caller row's padding is never written.
            ASSERT_TRUE(std::all_of(row + want.size(), row + f.caller_row, [](std::uint8_t b) { return b == untouched; }))
                << context << ": padding of caller row " << y;
        } else if (file_row_index > placed || !partial_row_written) {
            ASSERT_TRUE(std::all_of(row, row + f.caller_row, [](std::uint8_t b) { return b == untouched; }))
                << context << ": caller row " << y << " was written";
        }
    }
}

class RowBatches : public ::testing::Test {
protected:
    void SetUp() override { memory::reset(); }
    void TearDown() override { memory::reset(); }
};

TEST_F(RowBatches, LoadsEveryRowAndReadsNothingPastTheLast) {
    for (const load_case& c : load_cases) {
        memory::reset();
        const load_fixture f = make_load_fixture(c);
        memory::put_file("image.bmp", f.file);
        bytes buffer(static_cast<std::size_t>(f.caller_row * c.height), untouched);
        std::int32_t width = 0;
        std::int32_t height = 0;

        ASSERT_EQ(read_BMP_file("image.bmp", buffer.data(), &width, &height), BMP_OK) << c.name;
        expect_rows(c, f, buffer, c.height, false, c.name);
        const memory::record& log = memory::recorded();
        EXPECT_EQ(log.furthest_read, f.rows_start + static_cast<std::uint64_t>(f.file_row * c.height)) << c.name;
        EXPECT_LE(log.allocations, 1) << c.name;
        EXPECT_LE(log.largest_allocation, most_extra_memory + static_cast<std::size_t>(f.file_row)) << c.name;
        EXPECT_TRUE(log.messages.empty()) << c.name;
    }
}

TEST_F(RowBatches, AFileThatEndsOrFailsMidBatchKeepsTheRowsBeforeIt) {
    for (const load_case& c : load_cases) {
        const load_fixture f = make_load_fixture(c);
        const bool scattered = c.depth == 24 && f.caller_row >= smallest_scattered_row;
        const std::int64_t batch_rows =
            scattered ? pieces_per_scattered_read  // one piece per unpadded row
                      : std::clamp<std::int64_t>(load_staging_bytes / f.file_row, 1, c.height);
        const std::uint64_t rows_end = f.rows_start + static_cast<std::uint64_t>(f.file_row * c.height);
        const std::uint64_t cuts[] = {
            // In the middle of a row, a few rows into the second batch or within the last row.
            std::min(f.rows_start + static_cast<std::uint64_t>(f.file_row * (batch_rows + 5) + f.file_row / 2),
                     rows_end - static_cast<std::uint64_t>(f.file_row / 2)),
            f.rows_start + static_cast<std::uint64_t>(f.file_row * batch_rows),  // a batch boundary
            rows_end - 1,
        };
        for (const std::uint64_t cut : cuts) {
            for (const bool truncate : {true, false}) {
                memory::reset();
                if (truncate) {
                    memory::put_file("image.bmp", truncated(f.file, static_cast<std::size_t>(cut)));
                } else {
                    memory::put_file("image.bmp", f.file);
                    memory::fail_reads_after(cut);
                }
                bytes buffer(static_cast<std::size_t>(f.caller_row * c.height), untouched);
                std::int32_t width = 0;
                std::int32_t height = 0;
                const std::string context = std::string(c.name) + (truncate ? ", file cut at " : ", read fails at ") +
                                            std::to_string(cut);

                ASSERT_EQ(read_BMP_file("image.bmp", buffer.data(), &width, &height), BMP_ERR_READ) << context;
                EXPECT_EQ(width, c.width) << context;
                EXPECT_EQ(height, c.height) << context;
                EXPECT_EQ(memory::recorded().messages, std::vector<std::string>{read_failed}) << context;
                const auto whole_rows = static_cast<std::int32_t>((cut - f.rows_start) / static_cast<std::uint64_t>(f.file_row));
                // Scattered reads land straight in the caller's rows, so the row the file
                // ends in holds what arrived of it.
                expect_rows(c, f, buffer, whole_rows, scattered, context);
            }
        }
    }
}

struct save_case {
    const char* name;
    int depth;
    std::int32_t width;
    std::int32_t height;
};

// Each path of the saver, every one long enough for several batches.
const save_case save_cases[] = {
    {"1-bit, 1004-byte rows staged", 1, 8001, 600},
    {"1-bit, 4-byte rows staged", 1, 13, 70000},
    {"1-bit, 8-byte rows staged", 1, 64, 70000},
    {"1-bit, rows larger than the staging buffer", 1, static_cast<std::int32_t>(8 * save_staging_bytes + 9), 2},
    {"8-bit, small rows staged", 8, 1001, 600},
    {"8-bit, large rows gathered", 8, 3001, 600},
    {"24-bit, small rows staged", 24, 333, 600},
    {"24-bit, large rows gathered, no padding", 24, 700, 1100},
    {"24-bit, large rows gathered, with padding", 24, 701, 1100},
};

struct save_fixture {
    bytes pixels;  // caller rows with 5 bytes of noise between them
    std::int32_t stride;
    bytes file_rows;  // what the file must hold after its palette
};

save_fixture make_save_fixture(const save_case& c) {
    save_fixture f{};
    const auto pixel_row = static_cast<std::size_t>(pixel_bytes(c.depth, c.width));
    const auto file_row = static_cast<std::size_t>(file_row_bytes(c.depth, c.width));
    f.stride = static_cast<std::int32_t>(pixel_row + 5);
    f.pixels = noise(static_cast<std::size_t>(f.stride) * static_cast<std::size_t>(c.height), 7);
    for (std::int32_t y = c.height - 1; y >= 0; --y) {
        const std::uint8_t* row = &f.pixels[static_cast<std::size_t>(f.stride) * static_cast<std::size_t>(y)];
        bytes stored(file_row, 0);
        for (std::size_t k = 0; k < pixel_row; ++k) {
            stored[k] = c.depth == 1 ? static_cast<std::uint8_t>(~row[k]) : row[k];
        }
        f.file_rows.insert(f.file_rows.end(), stored.begin(), stored.end());
    }
    return f;
}

std::size_t palette_bytes(int depth) {
    return depth == 1 ? 8 : depth == 8 ? 1024 : 0;
}

TEST_F(RowBatches, SavesEveryRowWithZeroPadding) {
    for (const save_case& c : save_cases) {
        memory::reset();
        const save_fixture f = make_save_fixture(c);
        platform::set_last_error(99);  // a success must clear it

        ASSERT_EQ(save_bmp("out.bmp", f.pixels.data(), c.width, c.height, 300, c.depth, f.stride), BMP_OK)
            << c.name;
        EXPECT_EQ(platform::last_error(), 0u) << c.name;
        const bytes& file = memory::file("out.bmp");
        const std::size_t rows_start = 54 + palette_bytes(c.depth);
        ASSERT_EQ(file.size(), rows_start + f.file_rows.size()) << c.name;
        EXPECT_TRUE(std::equal(f.file_rows.begin(), f.file_rows.end(), file.begin() + static_cast<std::ptrdiff_t>(rows_start)))
            << c.name;
        const memory::record& log = memory::recorded();
        EXPECT_LE(log.allocations, 1) << c.name;
        EXPECT_LE(log.largest_allocation, most_extra_memory + f.file_rows.size() / static_cast<std::size_t>(c.height))
            << c.name;
    }
}

TEST_F(RowBatches, AWriteOrCloseThatFailsMidBatchIsAFailureWithItsCode) {
    constexpr platform::error_code no_space = 28;
    constexpr platform::error_code io_error = 5;
    for (const save_case& c : save_cases) {
        const save_fixture f = make_save_fixture(c);
        const std::uint64_t file_size = 54 + palette_bytes(c.depth) + f.file_rows.size();
        struct failure {
            std::uint64_t writes_fail_after;  // 0: writes never fail
            platform::error_code close_error;  // 0: close succeeds
            platform::error_code expected;
        };
        const failure failures[] = {
            {10, 0, no_space},                 // in the header
            {file_size / 2 + 3, 0, no_space},  // in the middle of a batch
            {file_size - 1, 0, no_space},      // the very last byte
            {0, io_error, io_error},           // every byte written, then the close fails
            {file_size / 2, io_error, no_space},  // the write's code, not the close's
        };
        for (const failure& fail : failures) {
            memory::reset();
            if (fail.writes_fail_after != 0) {
                memory::fail_writes_after(fail.writes_fail_after, no_space);
            }
            if (fail.close_error != 0) {
                memory::fail_write_close(fail.close_error);
            }
            const std::string context = std::string(c.name) + ", writes fail after " +
                                        std::to_string(fail.writes_fail_after) + ", close error " +
                                        std::to_string(fail.close_error);

            EXPECT_EQ(save_bmp("out.bmp", f.pixels.data(), c.width, c.height, 300, c.depth, f.stride),
                      BMP_ERR_FILE)
                << context;
            EXPECT_EQ(platform::last_error(), fail.expected) << context;
            // What was accepted stays in the file.
            EXPECT_EQ(memory::file("out.bmp").size(), fail.writes_fail_after != 0 ? fail.writes_fail_after : file_size)
                << context;
        }
    }
}

}  // namespace
}  // namespace tavbmp::test

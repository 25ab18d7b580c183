// read_BMP_header_mem and read_BMP_file_mem give what read_BMP_header and
// read_BMP_file_bounded give for a file of the same bytes (status, record,
// cells and pixels), silently and with the last-error code left alone: over
// both corpora beside the repository, and over every prefix of small files,
// where data that ends early must fail as a file that ends early does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/bmp_builder.h"
#include "support/reader_calls.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

void expect_same_header(const header_result& from_file, const header_result& from_memory,
                        const std::string& what) {
    EXPECT_EQ(from_memory.status, from_file.status) << what;
    EXPECT_EQ(fields(from_memory.info), fields(from_file.info)) << what;
    EXPECT_EQ(from_memory.printed, "") << what;
    EXPECT_TRUE(from_memory.last_error_kept) << what;
}

void expect_same_load(const load_result& from_file, const load_result& from_memory,
                      const std::string& what) {
    EXPECT_EQ(from_memory.status, from_file.status) << what;
    EXPECT_EQ(from_memory.width, from_file.width) << what;
    EXPECT_EQ(from_memory.height, from_file.height) << what;
    EXPECT_TRUE(from_memory.buffer == from_file.buffer) << what << ": the buffers differ";
    EXPECT_EQ(from_memory.printed, "") << what;
    EXPECT_TRUE(from_memory.last_error_kept) << what;
}

// Large enough for the rows of any small image, for files whose header fails.
constexpr std::size_t capacity_without_header = 4096;
// Buffers the corpus claims past this are not allocated: both readers must
// refuse the capacity alike.
constexpr std::size_t largest_test_buffer = std::size_t{64} << 20;

// Both pairs of readers over one file of a corpus, its buffer sized from its header.
void compare_readers_on(const fs::path& path, const std::string& name) {
    const std::string file = path.string();
    const bytes content = read_whole_file(file);
    const header_result file_header = query_file(file);
    expect_same_header(file_header, query_memory(content.data(), content.size()), name);
    const std::size_t capacity =
        file_header.status == 0 ? std::min(bmp_buffer_size(&file_header.info), largest_test_buffer)
                                : capacity_without_header;
    expect_same_load(load_bounded(file, capacity),
                     load_memory(content.data(), content.size(), capacity), name);
}

// Every file under the folder, whatever its name says it is.
void compare_readers_on_corpus(const fs::path& root, const char* corpus) {
    if (!fs::is_directory(root)) {
        GTEST_SKIP() << corpus << " not found at " << root << "; its files are not compared";
    }
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            compare_readers_on(entry.path(), fs::relative(entry.path(), root).generic_string());
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u) << corpus << " holds no file";
}

TEST(MemoryReaders, AgreeWithTheFileReadersOnBmpSuite) {
    compare_readers_on_corpus(fs::path(TAVBMP_BMPSUITE_DIR), "BMP Suite");
}

TEST(MemoryReaders, AgreeWithTheFileReadersOnRealWorldFiles) {
    compare_readers_on_corpus(fs::path(TAVBMP_REALWORLD_DIR), "The real-world BMP collection");
}

// Rows of varied bytes, `row_bytes` to a row as stored.
bytes varied_rows(std::size_t row_bytes, std::int32_t height) {
    bytes rows(row_bytes * static_cast<std::size_t>(height));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k] = static_cast<std::uint8_t>(k * 53 + 7);
    }
    return rows;
}

// Small files with every part a reader goes through: file header,
// information header, palette, gap, rows.
std::vector<std::pair<const char*, bytes>> small_files() {
    bmp_builder mono = image(10, 2, 1);
    mono.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    mono.pixels = varied_rows(4, 2);

    bmp_builder short_palette = image(3, 2, 4);
    short_palette.colours_used = 3;
    short_palette.palette = palette_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    short_palette.pixels = varied_rows(4, 2);

    bmp_builder gray = image(5, 2, 8);
    gray.colours_used = 4;
    gray.palette = palette_of({{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}});
    gray.pixels = varied_rows(8, 2);

    bmp_builder rgb = image(3, 2, 24);
    rgb.pixels = varied_rows(12, 2);

    bmp_builder gap = image(2, 2, 8);
    gap.colours_used = 2;
    gap.palette = palette_of({{10, 20, 30}, {40, 50, 60}});
    gap.gap = bytes(9, 0xEE);
    gap.pixels = varied_rows(4, 2);

    return {{"1-bit", mono.build()},
            {"4-bit, 3 palette entries", short_palette.build()},
            {"8-bit, 4 palette entries", gray.build()},
            {"24-bit", rgb.build()},
            {"8-bit, a gap before the pixels", gap.build()}};
}

// `whole` cut to `cut` bytes, as a file and in memory, loaded into a buffer
// large enough for `whole`.
void compare_readers_on_prefix(const scratch_dir& dir, const std::string& name, const bytes& whole,
                               std::size_t cut) {
    bmp_info info = unset_record;
    ASSERT_EQ(read_BMP_header_mem(whole.data(), whole.size(), &info), 0) << name;
    const std::size_t capacity = bmp_buffer_size(&info);
    ASSERT_GT(capacity, 0u) << name;
    const std::string what = name + " cut to " + std::to_string(cut);
    // Exactly `cut` bytes in memory, so that a read past them is caught.
    const bytes prefix = truncated(whole, cut);
    const std::string file = dir.write("prefix.bmp", prefix);
    expect_same_header(query_file(file), query_memory(prefix.data(), prefix.size()), what);
    expect_same_load(load_bounded(file, capacity),
                     load_memory(prefix.data(), prefix.size(), capacity), what);
}

// Data that ends early fails as a file that ends early: the same code at
// every cut, with the same cells and the rows placed before it.
TEST(MemoryReaders, EveryPrefixFailsAsTheSameFileCutThere) {
    scratch_dir dir;
    for (const auto& [name, whole] : small_files()) {
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            compare_readers_on_prefix(dir, name, whole, cut);
        }
    }
}

// A file larger than its first read is read on in batches, or row by row
// straight into the caller's buffer; bytes in memory are all there at once.
// Cut anywhere, both place the same rows.
TEST(MemoryReaders, LargerFilesCutAnywherePlaceTheSameRows) {
    struct large_case {
        const char* name;
        std::int32_t width, height;
        std::uint16_t depth;
        std::size_t file_row;
    };
    const large_case cases[] = {
        {"24-bit rows of 2100 bytes", 700, 20, 24, 2100},
        {"24-bit rows of 300 bytes", 100, 200, 24, 300},
        {"8-bit, several batches", 1000, 400, 8, 1000},
        {"1-bit, several batches", 5000, 500, 1, 628},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        bmp_builder b = image(c.width, c.height, c.depth);
        if (c.depth != 24) {
            b.palette = varied_rows(std::size_t{4} << c.depth, 1);
        }
        b.pixels = varied_rows(c.file_row, c.height);
        const bytes whole = b.build();
        // Around the end of a file's first read (16 KiB), then anywhere in the rows.
        const std::size_t opening = 16 * 1024;
        for (std::size_t cut :
             {opening - 1, opening, opening + 1, opening + c.file_row / 2, whole.size() / 3,
              whole.size() / 2, whole.size() - c.file_row - 1, whole.size() - 1, whole.size()}) {
            compare_readers_on_prefix(dir, c.name, whole, cut);
        }
    }
}

TEST(MemoryReaders, NullDataIsAnEmptyFileOrRefused) {
    scratch_dir dir;
    const std::string empty = dir.write("empty.bmp", {});
    expect_same_header(query_file(empty), query_memory(nullptr, 0), "null data, size 0");
    expect_same_load(load_bounded(empty, 16), load_memory(nullptr, 0, 16), "null data, size 0");
    expect_same_load(load_bounded(empty, 0, true), load_memory(nullptr, 0, 0, true),
                     "null data, size 0, no buffer");

    for (std::size_t size : {std::size_t{1}, std::size_t{54}, std::size_t{1} << 30}) {
        const std::string what = "null data, size " + std::to_string(size);
        const header_result header = query_memory(nullptr, size);
        EXPECT_EQ(header.status, BMP_ERR_FORMAT) << what;
        EXPECT_EQ(fields(header.info), fields(unset_record)) << what;
        EXPECT_TRUE(header.last_error_kept) << what;
        EXPECT_EQ(header.printed, "") << what;

        const load_result loaded = load_memory(nullptr, size, 16);
        EXPECT_EQ(loaded.status, BMP_ERR_FORMAT) << what;
        EXPECT_EQ(loaded.width, unset_cell) << what;
        EXPECT_EQ(loaded.height, unset_cell) << what;
        EXPECT_EQ(loaded.buffer, untouched_buffer(16)) << what;
        EXPECT_TRUE(loaded.last_error_kept) << what;
        EXPECT_EQ(loaded.printed, "") << what;
    }
}

// The arguments a reader of memory refuses before it looks at the data.
TEST(MemoryReaders, NullOutputsAreRefusedBeforeTheDataIsRead) {
    bmp_builder b = image(1, 1, 24);
    b.pixels = bytes(4, 9);
    const bytes file = b.build();
    EXPECT_EQ(read_BMP_header_mem(file.data(), file.size(), nullptr), BMP_ERR_FORMAT);
    std::int32_t cell = unset_cell;
    std::uint8_t pixels[4] = {};
    EXPECT_EQ(read_BMP_file_mem(file.data(), file.size(), pixels, 4, nullptr, &cell),
              BMP_ERR_FORMAT);
    EXPECT_EQ(read_BMP_file_mem(file.data(), file.size(), pixels, 4, &cell, nullptr),
              BMP_ERR_FORMAT);
    EXPECT_EQ(cell, unset_cell);
}

}  // namespace
}  // namespace tavbmp::test

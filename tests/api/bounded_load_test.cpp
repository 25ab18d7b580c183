// read_BMP_file_bounded and read_BMP_file_mem against the caller's capacity:
// one byte short is refused before anything is placed or printed, the exact
// size loads what read_BMP_file loads, and the refusal comes only when
// nothing else is wrong with the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/reader_calls.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

constexpr char read_failed[] = "ERROR: ReadFile () failed..\n";
constexpr char not_bmp[] = "ERROR: NOT BMP file\n";

class BoundedLoad : public ::testing::Test {
protected:
    scratch_dir dir;
};

// A full palette for the depth, every entry different: k -> (k, 255 - k, 7 * k).
bytes distinct_palette(int depth) {
    bytes out;
    for (int k = 0; k < (1 << depth); ++k) {
        out.insert(out.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                               static_cast<std::uint8_t>(7 * k), 0});
    }
    return out;
}

std::size_t file_row_bytes(int depth, std::int32_t width) {
    return 4 * ((static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) / 32);
}

// Rows of varied bytes (padding included), with a full palette at depths up
// to 8; 1-bit black first, so that its bits are complemented.
bytes patterned_file(int depth, std::int32_t width, std::int32_t height) {
    bmp_builder b = image(width, height, static_cast<std::uint16_t>(depth));
    if (depth == 1) {
        b.palette = palette_of({{0, 0, 0}, {255, 255, 255}});
    } else if (depth <= 8) {
        b.palette = distinct_palette(depth);
    }
    b.pixels.resize(file_row_bytes(depth, width) * static_cast<std::size_t>(std::abs(height)));
    for (std::size_t k = 0; k < b.pixels.size(); ++k) {
        b.pixels[k] = static_cast<std::uint8_t>(k * 37 + 11);
    }
    return b.build();
}

std::string describe(int depth, std::int32_t width) {
    return std::to_string(depth) + "-bit width " + std::to_string(width);
}

// Every loaded depth, at widths whose file rows and caller rows end with
// every amount of padding.
TEST_F(BoundedLoad, OneByteShortIsRefusedAndTheExactSizeLoads) {
    const std::int32_t height = 3;
    for (int depth : {1, 4, 8, 24}) {
        for (std::int32_t width : {1, 2, 3, 4, 5, 9, 17, 33}) {
            const std::string name = describe(depth, width);
            const bytes content = patterned_file(depth, width, height);
            const std::string file = dir.write("image.bmp", content);
            const header_result header = query_file(file);
            ASSERT_EQ(header.status, 0) << name;
            const std::size_t capacity = bmp_buffer_size(&header.info);
            ASSERT_GT(capacity, 0u) << name;

            bytes loaded = untouched_buffer(capacity);
            std::int32_t loaded_width = 0;
            std::int32_t loaded_height = 0;
            ASSERT_EQ(read_BMP_file(file.c_str(), loaded.data(), &loaded_width, &loaded_height), 0)
                << name;

            for (bounded_reader reader : both_bounded_readers) {
                const std::string what = name + " through " + name_of(reader);
                const load_result short_one = load_with(reader, dir, content, capacity - 1);
                EXPECT_EQ(short_one.status, BMP_ERR_CAPACITY) << what;
                EXPECT_EQ(short_one.printed, "") << what;
                EXPECT_EQ(short_one.width, width) << what;
                EXPECT_EQ(short_one.height, height) << what;
                EXPECT_EQ(short_one.buffer, untouched_buffer(capacity - 1)) << what;

                const load_result exact = load_with(reader, dir, content, capacity);
                EXPECT_EQ(exact.status, 0) << what;
                EXPECT_EQ(exact.printed, "") << what;
                EXPECT_EQ(exact.width, width) << what;
                EXPECT_EQ(exact.height, height) << what;
                EXPECT_EQ(exact.buffer, loaded) << what;

                const load_result query = load_with(reader, dir, content, 0, true);
                EXPECT_EQ(query.status, BMP_ERR_CAPACITY) << what << ", asking";
                EXPECT_EQ(query.printed, "") << what << ", asking";
                EXPECT_EQ(query.width, width) << what << ", asking";
                EXPECT_EQ(query.height, height) << what << ", asking";
            }
        }
    }
}

// A null buffer said to hold bytes is refused before the file is opened or
// a byte is read: nothing stored, nothing printed, even for a file that is
// missing or not a BMP.
TEST_F(BoundedLoad, NullBufferWithACapacityIsRefusedBeforeAnything) {
    const bytes valid = patterned_file(24, 3, 2);
    const bytes not_a_bmp = {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t capacity : {std::size_t{1}, std::size_t{24}, std::size_t{1} << 20}) {
        for (const bytes& content : {valid, not_a_bmp, bytes{}}) {
            for (bounded_reader reader : both_bounded_readers) {
                const std::string what = std::string(name_of(reader)) + ", capacity " +
                                         std::to_string(capacity) + ", " +
                                         std::to_string(content.size()) + " bytes";
                const load_result refused = load_with(reader, dir, content, capacity, true);
                EXPECT_EQ(refused.status, BMP_ERR_FORMAT) << what;
                EXPECT_EQ(refused.printed, "") << what;
                EXPECT_EQ(refused.width, unset_cell) << what;
                EXPECT_EQ(refused.height, unset_cell) << what;
            }
        }
        const load_result missing = load_bounded(dir.path("missing.bmp"), capacity, true);
        EXPECT_EQ(missing.status, BMP_ERR_FORMAT) << "missing file, capacity " << capacity;
        EXPECT_EQ(missing.printed, "") << "missing file, capacity " << capacity;
    }
}

// Files whose pixels are not loaded need no buffer at all.
TEST_F(BoundedLoad, ImagesThatPlaceNothingLoadWithoutABuffer) {
    struct nothing_case {
        const char* name;
        bytes file;
        std::int32_t width, height;
    };
    const nothing_case cases[] = {
        {"16-bit", patterned_file(16, 3, 2), 3, 2},
        {"32-bit", patterned_file(32, 3, 2), 3, 2},
        {"2-bit", patterned_file(2, 3, 2), 3, 2},
        {"top-down 24-bit", patterned_file(24, 3, -2), 3, -2},
        {"top-down 8-bit", patterned_file(8, 3, -2), 3, -2},
        {"width 0", image(0, 5, 24).build(), 0, 5},
        {"height 0", image(3, 0, 24).build(), 3, 0},
        {"height 0, 8-bit with its palette", patterned_file(8, 3, 0), 3, 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("nothing.bmp", c.file);
        const header_result header = query_file(path);
        ASSERT_EQ(header.status, 0) << c.name;
        EXPECT_EQ(bmp_buffer_size(&header.info), 0u) << c.name;
        for (bounded_reader reader : both_bounded_readers) {
            const std::string what = std::string(c.name) + " through " + name_of(reader);
            const load_result loaded = load_with(reader, dir, c.file, 0, true);
            EXPECT_EQ(loaded.status, 0) << what;
            EXPECT_EQ(loaded.printed, "") << what;
            EXPECT_EQ(loaded.width, c.width) << what;
            EXPECT_EQ(loaded.height, c.height) << what;
        }
    }
}

// Whatever else a file gets wrong is reported before the capacity is
// looked at: a buffer too small (or none) changes nothing in these.
TEST_F(BoundedLoad, CapacityErrorOnlyWhenNothingElseIsWrong) {
    struct refused_case {
        const char* name;
        bytes file;
        bmp_status status;
        std::string message;  // from the file reader; the memory reader prints nothing
        std::int32_t width, height;
    };
    const bytes rows = patterned_file(24, 3, 2);
    const refused_case cases[] = {
        {"run-length encoded",
         [] {
             bmp_builder b = image(4, 2, 8);
             b.compression = 1;
             b.palette = distinct_palette(8);
             b.pixels = bytes(8, 1);
             return b.build();
         }(),
         BMP_ERR_FORMAT, "", 4, 2},
        {"bit fields",
         [] {
             bmp_builder b = image(4, 2, 24);
             b.compression = 3;
             b.pixels = bytes(24, 1);
             return b.build();
         }(),
         BMP_ERR_FORMAT, "", 4, 2},
        {"12-byte header",
         [] {
             bmp_builder b = image(4, 2, 24);
             b.header_size = 12;
             return b.build();
         }(),
         BMP_ERR_FORMAT, "", unset_cell, unset_cell},
        {"negative width", image(-3, 2, 24).build(), BMP_ERR_FORMAT, "", -3, 2},
        {"row past 2^31 - 1 bytes", image(0x7FFFFFFF, 1, 24).build(), BMP_ERR_FORMAT, "",
         0x7FFFFFFF, 1},
        {"24-bit buffer past 2^31 - 1 bytes", image(1000, 1000000, 24).build(), BMP_ERR_FORMAT, "",
         1000, 1000000},
        {"4-bit caller row of 2^31 bytes", image(715827882, 1, 4).build(), BMP_ERR_FORMAT, "",
         715827882, 1},
        {"1-bit buffer of 2^31 bytes", image(0x7FFFFFFF, 8, 1).build(), BMP_ERR_FORMAT, "",
         0x7FFFFFFF, 8},
        {"signature MB",
         [&] {
             bytes f = rows;
             f[0] = 'M';
             f[1] = 'B';
             return f;
         }(),
         BMP_ERR_FORMAT, not_bmp, unset_cell, unset_cell},
        {"empty", {}, BMP_ERR_FORMAT, read_failed, unset_cell, unset_cell},
        {"file header cut", truncated(rows, 13), BMP_ERR_FORMAT, read_failed, unset_cell,
         unset_cell},
        {"information header cut", truncated(rows, 53), BMP_ERR_FORMAT, read_failed, unset_cell,
         unset_cell},
        {"height 0 whose palette is cut: nothing to place, the palette still read",
         image(3, 0, 8).build(), BMP_ERR_READ, read_failed, 3, 0},
    };
    for (const auto& c : cases) {
        for (bounded_reader reader : both_bounded_readers) {
            for (std::size_t capacity : {std::size_t{0}, std::size_t{1}}) {
                const std::string what = std::string(c.name) + " through " + name_of(reader) +
                                         ", capacity " + std::to_string(capacity);
                const load_result loaded = load_with(reader, dir, c.file, capacity, capacity == 0);
                EXPECT_EQ(loaded.status, c.status) << what;
                EXPECT_EQ(loaded.printed, reader == bounded_reader::file ? c.message : "") << what;
                EXPECT_EQ(loaded.width, c.width) << what;
                EXPECT_EQ(loaded.height, c.height) << what;
                EXPECT_EQ(loaded.buffer, untouched_buffer(capacity)) << what;
            }
        }
    }
}

// The capacity is checked before the palette and the rows are read, so a
// file cut there is refused for its size first and for being cut once the
// buffer is large enough.
TEST_F(BoundedLoad, ACutFileIsTooLargeFirstThenCut) {
    struct cut_case {
        const char* name;
        bytes file;
        std::int32_t width, height;
        std::size_t capacity;
    };
    const bytes eight_bit = patterned_file(8, 2, 2);
    const cut_case cases[] = {
        {"8-bit palette cut", truncated(eight_bit, 54 + 4 * 100), 2, 2, 16},
        {"8-bit rows cut", truncated(eight_bit, eight_bit.size() - 1), 2, 2, 16},
        {"24-bit rows cut", truncated(patterned_file(24, 3, 2), 54 + 12), 3, 2, 24},
        {"1-bit rows cut", truncated(patterned_file(1, 10, 2), 62 + 4), 10, 2, 4},
        {"gap cut",
         [] {
             bmp_builder b = image(1, 1, 24);
             b.gap = bytes(10, 0xEE);
             b.pixels = bytes(4, 1);
             return truncated(b.build(), 54 + 5);
         }(),
         1, 1, 4},
    };
    for (const auto& c : cases) {
        for (bounded_reader reader : both_bounded_readers) {
            const std::string what = std::string(c.name) + " through " + name_of(reader);
            const load_result too_small = load_with(reader, dir, c.file, c.capacity - 1);
            EXPECT_EQ(too_small.status, BMP_ERR_CAPACITY) << what;
            EXPECT_EQ(too_small.printed, "") << what;
            EXPECT_EQ(too_small.width, c.width) << what;
            EXPECT_EQ(too_small.height, c.height) << what;
            EXPECT_EQ(too_small.buffer, untouched_buffer(c.capacity - 1)) << what;

            const load_result fitting = load_with(reader, dir, c.file, c.capacity);
            EXPECT_EQ(fitting.status, BMP_ERR_READ) << what;
            EXPECT_EQ(fitting.printed, reader == bounded_reader::file ? read_failed : "") << what;
        }
    }
}

// A host sizes its buffer from the header, and the file changes before the
// load: the load refuses the larger image instead of writing past the buffer.
TEST_F(BoundedLoad, AFileReplacedAfterTheQueryIsRefusedNotOverrun) {
    const std::string file = dir.write("changing.bmp", patterned_file(8, 4, 4));
    bmp_info info = unset_record;
    ASSERT_EQ(read_BMP_header(file.c_str(), &info), 0);
    const std::size_t capacity = bmp_buffer_size(&info);
    ASSERT_EQ(capacity, 48u);

    dir.write("changing.bmp", patterned_file(8, 64, 64));
    // A buffer of `capacity` bytes and guard bytes after it.
    const load_result loaded = load_bounded(file, capacity);
    EXPECT_EQ(loaded.status, BMP_ERR_CAPACITY);
    EXPECT_EQ(loaded.printed, "");
    EXPECT_EQ(loaded.width, 64);
    EXPECT_EQ(loaded.height, 64);
    EXPECT_EQ(loaded.buffer, untouched_buffer(capacity));
}

}  // namespace
}  // namespace tavbmp::test

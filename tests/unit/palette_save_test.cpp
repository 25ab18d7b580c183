#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "write/rle_encoder.h"
#include "write/save_plan.h"

namespace tavbmp {
namespace {

using bytes = std::vector<std::uint8_t>;

save_request indexed_row(const bytes& indices, std::int32_t palette_entries, const bytes& palette) {
    const auto width = static_cast<std::int32_t>(indices.size());
    save_request request{indices.data(), width, 1, 72, saved_format::indexed, width};
    request.palette = palette.data();
    request.palette_entries = palette_entries;
    request.bits_per_index = 8;
    return request;
}

// The check reads rows a block of 64 indices at a time: an index past the
// palette is found in any lane of any block and in the row's last pixels,
// and an index of 128 or more is not taken for a small one.
TEST(PaletteCheck, FindsAnIndexPastThePaletteAnywhereInARow) {
    const bytes palette(256 * 4, 0);
    for (const std::int32_t entries : {17, 200, 255}) {
        for (const std::int32_t width : {63, 64, 200, 257}) {
            // Every pixel the largest index the palette has: a valid row.
            bytes row(static_cast<std::size_t>(width), static_cast<std::uint8_t>(entries - 1));
            save_plan plan{};
            ASSERT_TRUE(plan_save(indexed_row(row, entries, palette), plan))
                << entries << " entries, width " << width;
            for (const std::int32_t at : {0, 1, 15, 16, 31, 47, 63, 64, 127, 191, 192, 255, 256}) {
                if (at >= width) {
                    continue;
                }
                for (const std::uint8_t past :
                     {static_cast<std::uint8_t>(entries), std::uint8_t{255}}) {
                    bytes bad = row;
                    bad[static_cast<std::size_t>(at)] = past;
                    EXPECT_FALSE(plan_save(indexed_row(bad, entries, palette), plan))
                        << entries << " entries, width " << width << ", index " << int{past}
                        << " at " << at;
                }
            }
        }
    }
}

// A small decoder of RLE8 codes, apart from the library's reader: encoded
// runs, absolute runs padded to 16 bits, the end of the line.
bytes decoded_row(const std::uint8_t* codes, std::size_t size) {
    bytes row;
    std::size_t at = 0;
    while (at + 1 < size) {
        const std::uint8_t count = codes[at];
        const std::uint8_t value = codes[at + 1];
        at += 2;
        if (count > 0) {
            row.insert(row.end(), count, value);
        } else if (value == 0) {
            return at == size ? row : bytes{};  // nothing may follow the end of the line
        } else if (value >= 3) {
            row.insert(row.end(), codes + at, codes + at + value);
            at += value + value % 2u;
        } else {
            return {};  // no delta codes, no end of the bitmap inside a row
        }
    }
    return {};
}

// Runs are searched for 8 pixels at a time: runs of every length up to past
// the longest code, starting at every offset within a word, ending at the
// row's end or before other pixels, come back from their codes, within
// the bound of 2 bytes a pixel plus the end of the line.
TEST(RleEncoder, RunsOfEveryLengthAtEveryOffsetDecodeBack) {
    std::vector<std::int32_t> runs;
    for (std::int32_t run = 1; run <= 20; ++run) {
        runs.push_back(run);
    }
    runs.insert(runs.end(), {63, 64, 65, 254, 255, 256, 257, 510, 511, 512, 600});
    for (std::int32_t offset = 0; offset < 9; ++offset) {
        for (const std::int32_t run : runs) {
            for (const bool more_after : {false, true}) {
                bytes row;
                for (std::int32_t k = 0; k < offset; ++k) {
                    row.push_back(static_cast<std::uint8_t>(k % 3));  // a stretch before it
                }
                row.insert(row.end(), static_cast<std::size_t>(run), 7);
                if (more_after) {
                    row.insert(row.end(), {7, 9, 9, 200, 200, 200, 1});
                }
                const auto width = static_cast<std::int32_t>(row.size());
                const std::size_t size = rle_row_bytes(row.data(), width, 8);
                bytes codes(2 * row.size() + 2 + 8, 0xEE);
                ASSERT_EQ(encode_rle_row(row.data(), width, 8, codes.data()), size);
                const std::string which = "offset " + std::to_string(offset) + ", run " +
                                          std::to_string(run) + (more_after ? ", more after" : "");
                EXPECT_LE(size, 2 * row.size() + 2) << which;
                EXPECT_EQ(codes[size], 0xEE) << which << ": a byte past the codes";
                EXPECT_EQ(decoded_row(codes.data(), size), row) << which;
            }
        }
    }
}

}  // namespace
}  // namespace tavbmp

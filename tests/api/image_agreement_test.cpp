// The converting reader beside the classic one, over both corpora: where
// read_BMP_file_bounded loads a file, read_BMP_image gives the same pixels
// in BGR; read_BMP_image_header describes every file read_BMP_image takes,
// as read_BMP_header does the files it reads, and refuses the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/corpora.h"
#include "support/image_calls.h"

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

// Both tests walk the list from both_corpora, read each file into memory and hold the converting
// reader's answers against other calls on the same bytes. The first sizes a buffer from
// query_memory's record, loads through load_bounded and has compare_classic look for a differing
// pixel. The second makes a size query with zero capacity and checks the described record against
// the stored header fields. An absent corpus stops neither test: its note travels in the missing
// string and becomes a skip only after the files present are checked.
constexpr std::size_t largest_test_buffer = std::size_t{64} << 20;

// Both corpora, or a note of the one that is missing.
std::vector<corpus_file> both_corpora(std::string* missing) {
    std::vector<corpus_file> files;
    for (const fs::path& root : {bmpsuite_root(), realworld_root()}) {
        if (!fs::is_directory(root)) {
            *missing += "no corpus at " + root.string() + "; ";
            continue;
        }
        for (corpus_file& file : corpus_files(root)) {
            // The root's directory name goes in front, so a failure message tells which corpus a
            // file is from and equal relative names stay apart.
            file.name = root.filename().string() + "/" + file.name;
            files.push_back(std::move(file));
        }
    }
    return files;
}

// Entries 0 and 1 of a 1-bit file's palette are black and white, in either
// order: the classic reader's 1 = black then says what the colours are.
bool black_and_white_palette(const bytes& file, const stored_format& format) {
    // The palette follows the 14-byte file header and the info header: with a 40-byte header it
    // starts at 54, so two entries need a file of at least 62 bytes.
    const std::size_t start = 14 + std::size_t{format.header_size};
    // Headers shorter than 40 bytes, such as the 12-byte OS/2 one, have 3-byte palette entries,
    // which the 4-byte step below would misread.
    if (format.header_size < 40 || file.size() < start + 8) {
        return false;
    }
    const auto entry = [&](std::size_t k) {
        const std::size_t at = start + 4 * k;
        // The fourth byte of an entry is left out. Channel order does not matter here, since black
        // and white read the same either way.
        return file[at] << 16 | file[at + 1] << 8 | file[at + 2];
    };
    return (entry(0) == 0 && entry(1) == 0xFFFFFF) || (entry(0) == 0xFFFFFF && entry(1) == 0);
}

// The classic reader's rows against BGR pixels: the padding of its rows
// aside; 1-bit rows through 1 = black.
std::string compare_classic(const bytes& classic, const bytes& bgr, std::int32_t width,
                            std::int32_t height, std::int32_t depth) {
    const auto w = static_cast<std::size_t>(width);
    // 1-bit rows end at a whole byte (w = 10 takes 2); the others are 3 bytes a pixel rounded up
    // to a multiple of four (w = 5: 15 becomes 16).
    const std::size_t classic_row = depth == 1 ? (w + 7) / 8 : 4 * ((3 * w + 3) / 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* ours = &bgr[3 * (y * w + x)];
            bool same = false;
            if (depth == 1) {
                // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted right by 5.
                const bool black = ((classic[y * classic_row + x / 8] >> (7 - x % 8)) & 1) != 0;
                const int colour = black ? 0 : 255;
                same = ours[0] == colour && ours[1] == colour && ours[2] == colour;
            } else {
                same = std::equal(ours, ours + 3, &classic[y * classic_row + 3 * x]);
            }
            if (!same) {
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " differs";
            }
        }
    }
    return "";
}

TEST(ImageAgreement, ConvertingReaderGivesTheClassicReadersPixels) {
    std::string missing;
    std::size_t compared = 0;
    for (const corpus_file& file : both_corpora(&missing)) {
        const bytes content = read_whole_file(file.path.string());
        const header_result header = query_memory(content.data(), content.size());
        const std::size_t capacity = header.status == 0 ? bmp_buffer_size(&header.info) : 0;
        // Zero covers both a refused header and a size that cannot be had; the cap keeps a header
        // claiming a huge image from causing a huge allocation.
        if (capacity == 0 || capacity > largest_test_buffer) {
            continue;
        }
        const load_result classic = load_bounded(file.path.string(), capacity);
        const stored_format format = stored_format_of(content);
        const std::int32_t depth = header.info.bits_per_pixel;
        if (classic.status != 0 || (depth == 1 && !black_and_white_palette(content, format))) {
            continue;
        }
        const std::int32_t width = classic.width, height = classic.height;
        const image_call bgr =
            read_image_memory(content.data(), content.size(),
                              {bmp_image_size(width, height, BMP_LAYOUT_BGR, 0), BMP_LAYOUT_BGR});
        // Without a successful status the buffer is not worth comparing, so the failure is
        // recorded and the loop goes on to the next file.
        if (bgr.status != 0) {
            ADD_FAILURE() << file.name << ": read_BMP_image gives " << bgr.status
                          << ", read_BMP_file loads it";
            continue;
        }
        EXPECT_EQ(bgr.width, width) << file.name;
        EXPECT_EQ(bgr.height, height) << file.name;
        EXPECT_EQ(compare_classic(classic.buffer, bgr.buffer, width, height, depth), "")
            << file.name << " (" << depth << "-bit)";
        ++compared;
    }
    std::printf("%zu files loaded by both readers\n", compared);
    // Failures recorded in the loop still fail the test; the skip only shows that part of the
    // input was absent.
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
}

// What read_BMP_image_header must say of a file it describes: the headers'
// own fields.
bmp_info stored_record(const stored_format& format) {
    // Multiplying by 254 / 10000 is metres to inches, truncated: 2835 gives 720090 / 10000 = 72.
    // The product is 64-bit because a large stored resolution would overflow 32 bits.
    const auto dpi =
        static_cast<std::int32_t>(std::int64_t{format.x_pixels_per_metre} * 254 / 10000);
    // Values are matched to bmp_info's members by position, so reordering those members would
    // break this silently. The height keeps its stored sign.
    return {format.width, format.height, static_cast<std::int32_t>(format.bit_count), dpi,
            format.height};
}

TEST(ImageAgreement, ImageHeaderDescribesWhatTheReaderTakes) {
    std::string missing;
    std::size_t described = 0;
    for (const corpus_file& file : both_corpora(&missing)) {
        const bytes content = read_whole_file(file.path.string());
        const header_result from_memory = describe_memory(content.data(), content.size());
        const header_result from_file = describe_file(file.path.string());
        EXPECT_EQ(from_file.status, from_memory.status) << file.name;
        EXPECT_EQ(fields(from_file.info), fields(from_memory.info)) << file.name;
        for (const header_result* result : {&from_file, &from_memory}) {
            EXPECT_EQ(result->printed, "") << file.name;
            EXPECT_TRUE(result->last_error_kept) << file.name;
        }

        // The reader stores the cells once it takes the headers.
        const image_call asked =
            read_image_memory(content.data(), content.size(), {0, BMP_LAYOUT_BGR, 0, true});
        // The status alone cannot tell: with zero capacity, a file whose headers are good can
        // still end in BMP_ERR_CAPACITY.
        const bool headers_taken = asked.width != unset_cell;
        if (!headers_taken) {
            EXPECT_EQ(asked.status, BMP_ERR_FORMAT) << file.name;
            EXPECT_EQ(from_memory.status, BMP_ERR_FORMAT) << file.name;
            // A refusal must leave the caller's record as it was before the call.
            EXPECT_EQ(fields(from_memory.info), fields(unset_record)) << file.name;
            continue;
        }
        // ASSERT leaves the whole test, so files after this one go unchecked.
        ASSERT_EQ(from_memory.status, 0) << file.name << ": read_BMP_image takes its headers";
        EXPECT_EQ(fields(from_memory.info), fields(stored_record(stored_format_of(content))))
            << file.name;
        EXPECT_EQ(asked.width, from_memory.info.width) << file.name;
        // The record keeps a negative height, while the reader stores its magnitude: -64 against
        // 64.
        EXPECT_EQ(asked.height, std::abs(from_memory.info.height)) << file.name;
        const header_result classic = query_memory(content.data(), content.size());
        // The check runs one way: the classic query may refuse a file that is described here.
        if (classic.status == 0) {
            EXPECT_EQ(fields(from_memory.info), fields(classic.info)) << file.name;
        }
        ++described;
    }
    std::printf("%zu files described\n", described);
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
}

}  // namespace
}  // namespace tavbmp::test

// save_BMP_indexed and save_BMP_indexed_mem: palette files of 1, 2, 4 and 8
// bits with the caller's palette, plain or run-length coded. read_BMP_image
// in BMP_LAYOUT_INDEX gives the indices back and read_BMP_description the
// palette; the file holds exactly the entries given; run-length codes keep
// to what every decoder reads; what is refused is refused before a file is
// created.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_calls.h"
#include "support/last_error.h"

namespace tavbmp::test {
namespace {

// A recognisable value put in the size cell before a call, so that a refused call can be shown to
// have left the cell alone.
constexpr std::size_t size_unset = 12345;
// Stored as the last-error code before a call. The file form must replace it, with 0 or with
// invalid_parameter, while a refusal by the memory form must leave it standing.
constexpr last_error_code caller_error = some_error;

// One set of arguments for a save. The tables below fill it by position, so a field added or moved
// here shifts the meaning of every row; the defaults let rows stop after the entry count.
struct indexed_image {
    std::string name;
    std::int32_t width, height;
    std::int32_t bits;
    std::int32_t entries;
    std::int32_t compression = BMP_COMPRESSION_NONE;
    std::int32_t stride = 0;  // 0: tight; negative: the first row last in memory
    std::int32_t dpi = 96;
};

// The caller's indices: runs, stretches of different indices and pairs, all
// within the palette; the bytes between rows hold indices past it, which
// the saver must neither read nor refuse.
struct caller_indices {
    bytes buffer;
    // For a negative step this is the offset of the last row in memory, so that adding y * step
    // walks back towards the start of the buffer.
    std::int64_t first = 0;  // where the first row starts in the buffer
    std::int64_t step = 0;
    // Points into `buffer`. Moving the struct keeps it valid because a moved vector keeps its
    // storage, but a copy would still point into the buffer of the original.
    const std::uint8_t* first_row = nullptr;

    // Takes image coordinates whatever the direction in memory. With width 3, step -3 and two
    // rows, first is 3, so pixel (0, 1) is byte 3 - 3 + 0 = 0. There is no range check.
    std::uint8_t& at(std::int32_t x, std::int32_t y) {
        return buffer[static_cast<std::size_t>(first + y * step + x)];
    }
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return buffer[static_cast<std::size_t>(first + y * step + x)];
    }
};

// Builds the buffer and its pattern from the width, height, stride and entry count. The entry
// count must be positive, because every value is reduced modulo it; the bit depth plays no part,
// as the caller always holds one byte a pixel.
caller_indices indices_for(const indexed_image& c) {
    caller_indices image;
    image.step = c.stride == 0 ? c.width : c.stride;
    // At least one row, since rows - 1 is unsigned and would wrap round for an image of height 0.
    const auto rows = static_cast<std::size_t>(std::max(c.height, 1));
    const auto span = static_cast<std::size_t>(std::abs(image.step));
    // Every row but the last takes a full step and the last just its pixels: width 3, stride 6 and
    // 3 rows give 6 * 2 + 3 + 1 = 16 bytes. The extra byte keeps the vector from being empty at
    // width 0, so first_row is not null there.
    image.buffer.assign(span * (rows - 1) + static_cast<std::size_t>(c.width) + 1, 0xFF);
    image.first = image.step < 0 ? static_cast<std::int64_t>(span * (rows - 1)) : 0;
    image.first_row = image.buffer.data() + image.first;
    // A fixed start makes the pattern the same on every run, so a failing case can be repeated;
    // the unsigned arithmetic below wraps by definition.
    std::uint32_t noise = 12345;
    for (std::int32_t y = 0; y < c.height; ++y) {
        for (std::int32_t x = 0; x < c.width; ++x) {
            noise = noise * 1103515245 + 12345;
            // Splits the row in thirds: at width 9, x 0 to 2 is part 0 and holds the row number as
            // one run, x 3 to 5 is part 1 with noise, and x 6 to 8 is part 2, where x / 2 gives
            // pairs.
            const std::int32_t part = 3 * x / std::max(c.width, 1);
            const std::uint32_t value = part == 0   ? static_cast<std::uint32_t>(y)
                                        : part == 1 ? noise >> 16
                                                    : static_cast<std::uint32_t>(x / 2);
            // The remainder keeps each index inside the palette; with a single entry the whole
            // image becomes index 0.
            image.at(x, y) =
                static_cast<std::uint8_t>(value % static_cast<std::uint32_t>(c.entries));
        }
    }
    return image;
}

// Entries of blue, green, red and a reserved byte the file must not keep.
bytes palette_for(std::int32_t entries) {
    // The reserved byte of entry i is 212 * i + 166 modulo 256, which is never 0 since it leaves 2
    // when divided by 4. A zero read back therefore shows that the saver cleared it.
    bytes palette(4 * static_cast<std::size_t>(entries));
    for (std::size_t k = 0; k < palette.size(); ++k) {
        palette[k] = static_cast<std::uint8_t>(k * 53 + 7);
    }
    return palette;
}

// Passes the same arguments as the file form, so that the two outputs can be compared byte for
// byte. A null `out` with capacity 0 asks for the size alone.
bmp_status save_to_memory(const indexed_image& c, const std::uint8_t* indices,
                          const std::uint8_t* palette, std::uint8_t* out, std::size_t capacity,
                          std::size_t* size) {
    return save_BMP_indexed_mem(out, capacity, size, indices, c.width, c.height, c.dpi, c.stride,
                                palette, c.entries, c.bits, c.compression);
}

// Reads four bytes, lowest first, as BMP headers store them. The caller must make sure that at + 4
// bytes exist.
std::uint32_t u32_at(const bytes& file, std::size_t at) {
    return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                      file[at + 3] << 24);
}

// What is wrong with a run-length coded stream, or "": every row's codes
// give `width` pixels and end with an end of line, the end of the bitmap
// comes last, no delta, absolute runs of 3 or more padded to 16 bits (at 4
// bits of even length), and no row takes more than 2 bytes a pixel and 2.
std::string check_codes(const bytes& stream, std::int32_t width, std::int32_t height, int bits) {
    // Position of the next unread byte, carried from row to row, so a row of the wrong length is
    // reported where it happens.
    std::size_t at = 0;
    for (std::int32_t row = 0; row < height; ++row) {
        const std::size_t row_start = at;
        std::int64_t pixels = 0;
        for (;;) {
            // Each code starts with two bytes. This test also catches an absolute run whose data
            // reaches past the stream, because `at` may have been moved beyond the end by the
            // previous turn.
            if (at + 2 > stream.size()) {
                return "row " + std::to_string(row) + ": the codes end";
            }
            const std::uint8_t count = stream[at];
            const std::uint8_t value = stream[at + 1];
            at += 2;
            // An encoded run: the count alone gives its pixels. Whether the colour is right is
            // left to the read-back test.
            if (count > 0) {
                pixels += count;
                continue;
            }
            // The pair 0, 0 is the end of line and the one regular way out of the loop.
            if (value == 0) {
                break;
            }
            // After a zero count, 1 ends the bitmap and 2 is a delta; neither may stand among the
            // codes of a row, so an absolute run has at least 3 pixels.
            if (value == 1 || value == 2) {
                return "row " + std::to_string(row) + ": an end of bitmap or a delta inside";
            }
            if (bits == 4 && value % 2 != 0) {
                return "row " + std::to_string(row) + ": an absolute run of odd length at 4 bits";
            }
            // Bytes that hold the pixels, then one more if that number is odd. At 8 bits 3 pixels
            // take 3 + 1 = 4 bytes; at 4 bits 6 pixels take 3 + 1 = 4 as well.
            const std::size_t stored = bits == 8 ? value : (value + 1U) / 2;
            at += stored + stored % 2;
            pixels += value;
        }
        if (pixels != width) {
            return "row " + std::to_string(row) + ": " + std::to_string(pixels) + " pixels";
        }
        // The final 2 is the end of line. Three different pixels at 8 bits reach the limit
        // exactly: 2 + 3 + 1 bytes of absolute run and 2 of end of line make 8.
        if (at - row_start > 2 * static_cast<std::size_t>(width) + 2) {
            return "row " + std::to_string(row) + ": more than 2 bytes a pixel";
        }
    }
    // The subtraction can't wrap: each row was left right after two bytes found to be inside the
    // stream. Testing for exactly two remaining bytes first also keeps the two reads in range.
    if (stream.size() - at != 2 || stream[at] != 0 || stream[at + 1] != 1) {
        return "no end of bitmap right after the last row";
    }
    return "";
}

// Crosses depth, palette size, compression, width and row layout. Each name spells out its
// combination, since the tests print it as the only clue to a failing case.
std::vector<indexed_image> round_trip_cases() {
    std::vector<indexed_image> cases;
    for (const std::int32_t bits : {1, 2, 4, 8}) {
        const std::int32_t most = 1 << bits;
        for (const std::int32_t entries : {1, 2, 3, most}) {
            // Drops palettes too large for the depth. At 1 bit the list still holds 2 twice, once
            // as itself and once as `most`, so those cases run twice with the same result.
            if (entries > most || (entries == 3 && bits < 2)) {
                continue;
            }
            for (const std::int32_t compression : {BMP_COMPRESSION_NONE, BMP_COMPRESSION_RLE}) {
                // Run-length coding exists for 4 and 8 bits; the lower depths are among the
                // refused cases further down.
                if (compression == BMP_COMPRESSION_RLE && bits < 4) {
                    continue;
                }
                const std::string name = std::to_string(bits) + " bits, " +
                                         std::to_string(entries) + " entries" +
                                         (compression == BMP_COMPRESSION_RLE ? ", RLE" : "");
                // Widths on both sides of the packing limits: at 1 bit, 9 and 17 start a new byte,
                // and 33 needs a second 32-bit word in the file row.
                for (const std::int32_t width : {1, 2, 3, 5, 9, 17, 33}) {
                    const std::string sized = name + ", width " + std::to_string(width);
                    cases.push_back({sized + ", tight", width, 3, bits, entries, compression});
                    cases.push_back(
                        {sized + ", rows apart", width, 3, bits, entries, compression, width + 3});
                    cases.push_back(
                        {sized + ", rows upward", width, 2, bits, entries, compression, -width});
                }
                // Runs longer than 255 pixels, stretches longer than an absolute run,
                // rows of 2048 bytes and more.
                cases.push_back({name + ", width 2100", 2100, 2, bits, entries, compression});
                // Images without pixels are valid here: they must save as headers and palette,
                // with no codes even when run-length coding is asked for.
                cases.push_back({name + ", width 0", 0, 3, bits, entries, compression});
                cases.push_back({name + ", height 0", 4, 0, bits, entries, compression});
            }
        }
    }
    return cases;
}

class SaveIndexed : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test has its own scratch_dir.
    scratch_dir dir;
};

// Saves each case to a file, demands the same bytes from the memory form, then checks the headers
// by offset and finally reads the file back. The steps that later ones depend on use ASSERT, which
// ends the test at the first failure.
TEST_F(SaveIndexed, ReadBackGivesTheIndicesAndThePalette) {
    for (const indexed_image& c : round_trip_cases()) {
        const caller_indices image = indices_for(c);
        const bytes palette = palette_for(c.entries);
        // The same name for every case, so each save after the first also has to replace the file
        // of the case before.
        const std::string path = dir.path("indexed.bmp");
        set_save_error(caller_error);
        ASSERT_EQ(save_BMP_indexed(path.c_str(), image.first_row, c.width, c.height, c.dpi,
                                   c.stride, palette.data(), c.entries, c.bits, c.compression),
                  0)
            << c.name;
        EXPECT_EQ(save_error(), 0) << c.name << ": the last-error code after a success";
        const bytes file = read_whole_file(path);

        // The memory form: the same bytes, or their count.
        std::size_t size = size_unset;
        // The size query: a null buffer of capacity 0 reports BMP_ERR_CAPACITY and still fills in
        // the size needed.
        EXPECT_EQ(save_to_memory(c, image.first_row, palette.data(), nullptr, 0, &size),
                  BMP_ERR_CAPACITY)
            << c.name;
        EXPECT_EQ(size, file.size()) << c.name;
        // One byte too few must be refused as a whole; the comparison after the call shows that no
        // partial file was written to the buffer.
        bytes out = untouched_buffer(file.size() - 1);
        EXPECT_EQ(
            save_to_memory(c, image.first_row, palette.data(), out.data(), file.size() - 1, &size),
            BMP_ERR_CAPACITY)
            << c.name;
        EXPECT_EQ(out, untouched_buffer(file.size() - 1)) << c.name;
        out.assign(file.size(), 0);
        ASSERT_EQ(save_to_memory(c, image.first_row, palette.data(), out.data(), out.size(), &size),
                  0)
            << c.name;
        EXPECT_EQ(out, file) << c.name << ": not the bytes of the file";
        // The file form left 0 here, and three calls of the memory form, two of them failing, have
        // been made since.
        EXPECT_TRUE(save_error() == 0) << c.name << ": the memory form changed the code";

        // The headers: exactly the palette given, and where everything stands.
        const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(c.entries);
        EXPECT_EQ(u32_at(file, 2), file.size()) << c.name << ": file size";
        EXPECT_EQ(u32_at(file, 10), offset) << c.name << ": pixel offset";
        EXPECT_EQ(u32_at(file, 14), 40u) << c.name;
        // Two 16-bit fields read as one: the plane count 1 in the low half and the bit depth in
        // the high half, so 8 bits give 0x00080001.
        EXPECT_EQ(u32_at(file, 26), 1u | static_cast<std::uint32_t>(c.bits) << 16) << c.name;
        const bool coded = c.compression == BMP_COMPRESSION_RLE;
        // The format numbers its compressions 0 for none, 1 for RLE8 and 2 for RLE4, so the value
        // depends on the depth as well as on what the caller asked for.
        EXPECT_EQ(u32_at(file, 30), coded ? (c.bits == 8 ? 1u : 2u) : 0u) << c.name;
        EXPECT_EQ(u32_at(file, 46), static_cast<std::uint32_t>(c.entries)) << c.name;
        EXPECT_EQ(u32_at(file, 50), 0u) << c.name << ": colours important";
        const bool empty = c.width == 0 || c.height == 0;
        // The image size field is checked for coded files, where a reader can't work out the
        // length of the data from width and height.
        if (coded) {
            EXPECT_EQ(u32_at(file, 34), file.size() - offset) << c.name << ": image size";
            if (!empty) {
                const bytes stream(file.begin() + offset, file.end());
                EXPECT_EQ(check_codes(stream, c.width, c.height, c.bits), "") << c.name;
            }
        }
        if (empty) {
            EXPECT_EQ(file.size(), offset) << c.name << ": the headers and the palette only";
        }

        bmp_description description{};
        // The size has to be set before the call; it tells the reader how large a structure the
        // caller provides.
        description.size = sizeof description;
        ASSERT_EQ(read_BMP_description_mem(file.data(), file.size(), &description), 0) << c.name;
        ASSERT_EQ(description.palette_entries, c.entries) << c.name;
        for (std::int32_t i = 0; i < c.entries; ++i) {
            const std::uint8_t* given = palette.data() + 4 * i;
            const bytes entry(description.palette[i], description.palette[i] + 4);
            // Blue, green and red come back as given, but the fourth byte must be 0 although
            // palette_for never puts 0 there.
            EXPECT_EQ(entry, (bytes{given[0], given[1], given[2], 0})) << c.name << ", entry " << i;
        }
        const image_call read = read_image_memory(
            file.data(), file.size(),
            {bmp_image_size(c.width, c.height, BMP_LAYOUT_INDEX, 0), BMP_LAYOUT_INDEX, 0, empty});
        ASSERT_EQ(read.status, 0) << c.name;
        for (std::int32_t y = 0; y < c.height && !empty; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                // The reader's rows are tight and top row first, while image.at follows the
                // caller's own stride; comparing by coordinates covers padded and upward images
                // alike.
                ASSERT_EQ(read.buffer[static_cast<std::size_t>(y) * c.width + x], image.at(x, y))
                    << c.name << ": pixel " << x << ", " << y;
            }
        }
    }
}

// Run-length codes as short as the rule allows where it matters: a row of
// one index takes 2 bytes a 255 pixels, and a stretch without runs stays in
// absolute runs.
TEST_F(SaveIndexed, RunsAndStretchesAreCodedCompactly) {
    // 16 entries serve both depths, so the palette takes 64 bytes in every row of the table.
    const bytes palette = palette_for(16);
    struct coded_row {
        const char* name;
        bytes row;
        std::int32_t bits;
        std::size_t codes;  // without the end of line
    };
    // Long enough to need several runs: 1000 = 3 * 255 + 235, which is four codes of 2 bytes, the
    // 8 expected for both depths.
    bytes one_index(1000, 5);
    bytes stretch(255);
    for (std::size_t k = 0; k < stretch.size(); ++k) {
        // Neighbours always differ, so no run shortens the row; 255 is also the longest absolute
        // run that one count byte can state.
        stretch[k] = static_cast<std::uint8_t>(k % 16);
    }
    // An absolute run needs 3 pixels, and an even number at 4 bits. So {1, 2} at 8 bits takes two
    // encoded runs, 4 bytes; {1, 2, 3} at 4 bits also fits in 4, as one encoded run can alternate
    // two indices and a second holds the third.
    const coded_row rows[] = {
        {"1000 pixels of one index, RLE8", one_index, 8, 8},
        {"1000 pixels of one index, RLE4", one_index, 4, 8},
        {"255 different indices, RLE8", stretch, 8, 2 + 255 + 1},
        // The odd pixel after 254 in an absolute run is an encoded run.
        {"255 different indices, RLE4", stretch, 4, 2 + 127 + 1 + 2},
        {"three pixels, RLE4", {1, 2, 3}, 4, 4},
        {"two pixels, RLE8", {1, 2}, 8, 4},
    };
    for (const coded_row& c : rows) {
        const auto width = static_cast<std::int32_t>(c.row.size());
        std::size_t size = 0;
        // The size query measures the codes without a buffer. One row keeps the sum simple: 1000
        // equal pixels give 54 + 64 + 8 + 2 + 2 = 130 bytes.
        ASSERT_EQ(save_BMP_indexed_mem(nullptr, 0, &size, c.row.data(), width, 1, 96, 0,
                                       palette.data(), 16, c.bits, BMP_COMPRESSION_RLE),
                  BMP_ERR_CAPACITY)
            << c.name;
        // Headers, palette, the row's codes, its end of line, the end of the bitmap.
        EXPECT_EQ(size, 54 + 64 + c.codes + 2 + 2) << c.name;
    }
}

// Refused before a file is created or touched, with the code of an invalid
// parameter; the memory form writes nothing and leaves the size cell alone.
TEST_F(SaveIndexed, RefusesBeforeCreatingAFile) {
    struct refused_case {
        indexed_image image;
        bool no_indices = false;
        bool no_palette = false;
        // The last pixel is chosen because a check that stops early, or that misses the final row,
        // would let it through.
        std::uint8_t index_past = 0;  // an index written into the last pixel, or 0
    };
    // Each row breaks one rule, mostly by the smallest step: 2 entries allow indices 0 and 1, so
    // index 2 is refused. 65536 * 65537 pixels of one byte come to 4 GiB plus 65536 bytes, more
    // than the 32-bit size field can hold.
    const refused_case refused[] = {
        {{"depth 0", 2, 2, 0, 2}},
        {{"depth 3", 2, 2, 3, 2}},
        {{"depth 16", 2, 2, 16, 2}},
        {{"depth 24", 2, 2, 24, 2}},
        {{"no entries", 2, 2, 8, 0}},
        {{"negative entries", 2, 2, 8, -1}},
        {{"3 entries at 1 bit", 2, 2, 1, 3}},
        {{"17 entries at 4 bits", 2, 2, 4, 17}},
        {{"257 entries at 8 bits", 2, 2, 8, 257}},
        {{"RLE at 1 bit", 2, 2, 1, 2, BMP_COMPRESSION_RLE}},
        {{"RLE at 2 bits", 2, 2, 2, 4, BMP_COMPRESSION_RLE}},
        {{"compression 2", 2, 2, 8, 2, 2}},
        {{"compression -1", 2, 2, 8, 2, -1}},
        {{"an index past 2 entries", 3, 2, 8, 2}, false, false, 2},
        {{"an index past 16 entries, RLE4", 3, 2, 4, 16, BMP_COMPRESSION_RLE}, false, false, 16},
        {{"an index past 5 entries at 4 bits", 40, 3, 4, 5}, false, false, 255},
        {{"an index past 1 entry, rows upward", 3, 2, 1, 1, 0, -3}, false, false, 1},
        {{"no indices", 2, 2, 8, 2}, true},
        {{"no palette", 2, 2, 8, 2}, false, true},
        {{"no palette, no pixels", 0, 0, 8, 2}, true, true},
        {{"negative width", -1, 2, 8, 2}},
        {{"negative height", 2, -1, 8, 2}},
        {{"past 4 GiB", 65536, 65537, 8, 256}},
        {{"a resolution past 2^31 - 1 pixels per metre", 2, 2, 8, 2, 0, 0, 0x7FFFFFFF}},
    };
    // Holds 256 entries, so the case with 257 relies on being refused by its count before the
    // entries are read.
    const bytes palette = palette_for(256);
    for (const refused_case& r : refused) {
        const indexed_image& c = r.image;
        // A small image stands for any: nothing past what an index check reads is read.
        const std::int32_t width = std::clamp(c.width, 1, 64);
        const std::int32_t height = std::clamp(c.height, 1, 4);
        // The entry count is raised to at least 1 because indices_for divides by it, and some
        // cases have 0 or -1.
        caller_indices image =
            indices_for({c.name, width, height, 8, std::max(c.entries, 1), 0, c.stride});
        if (r.index_past != 0) {
            image.at(width - 1, height - 1) = r.index_past;
        }
        const std::uint8_t* indices = r.no_indices ? nullptr : image.first_row;
        const std::uint8_t* entries = r.no_palette ? nullptr : palette.data();
        const std::string path = dir.path("refused.bmp");
        // Makes sure no file is there, so that the existence check after the call speaks for this
        // case alone.
        std::filesystem::remove(path);
        set_save_error(caller_error);
        EXPECT_EQ(save_BMP_indexed(path.c_str(), indices, c.width, c.height, c.dpi, c.stride,
                                   entries, c.entries, c.bits, c.compression),
                  BMP_ERR_FILE)
            << c.name;
        EXPECT_EQ(save_error(), invalid_parameter) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name << ": a file was created";
        // Existing contents must survive too: a saver that opened the file for writing before
        // checking its arguments would have emptied it.
        const bytes existing(100, 0xEE);
        const std::string kept = dir.write("kept.bmp", existing);
        EXPECT_EQ(save_BMP_indexed(kept.c_str(), indices, c.width, c.height, c.dpi, c.stride,
                                   entries, c.entries, c.bits, c.compression),
                  BMP_ERR_FILE)
            << c.name;
        EXPECT_EQ(read_whole_file(kept), existing) << c.name << ": an existing file was touched";
        // Both ways of calling: the size query and a real buffer. An invalid argument outranks a
        // missing buffer, so the query must return BMP_ERR_FILE here and not BMP_ERR_CAPACITY.
        for (const std::size_t capacity : {std::size_t{0}, std::size_t{4096}}) {
            bytes out = untouched_buffer(capacity);
            std::size_t size = size_unset;
            set_save_error(caller_error);
            EXPECT_EQ(save_BMP_indexed_mem(capacity == 0 ? nullptr : out.data(), capacity, &size,
                                           indices, c.width, c.height, c.dpi, c.stride, entries,
                                           c.entries, c.bits, c.compression),
                      BMP_ERR_FILE)
                << c.name << ", in memory";
            EXPECT_EQ(size, size_unset) << c.name << ", in memory";
            EXPECT_EQ(out, untouched_buffer(capacity)) << c.name << ", in memory";
            // Unlike the file form, the memory form reports a refusal by its return value alone.
            EXPECT_EQ(save_error(), caller_error) << c.name << ", in memory";
        }
    }
    // Two valid pixels for a 2 x 1 image at 1 bit, so in the calls below just the missing pointer
    // is at fault.
    const bytes indices = {0, 1};
    set_save_error(caller_error);
    EXPECT_EQ(save_BMP_indexed(nullptr, indices.data(), 2, 1, 72, 0, palette.data(), 2, 1, 0),
              BMP_ERR_FILE);
    EXPECT_EQ(save_error(), invalid_parameter) << "no file name";
    bytes out = untouched_buffer(4096);
    EXPECT_EQ(save_BMP_indexed_mem(out.data(), 4096, nullptr, indices.data(), 2, 1, 72, 0,
                                   palette.data(), 2, 1, 0),
              BMP_ERR_FILE)
        << "no size cell";
    std::size_t size = size_unset;
    // A null buffer is accepted with capacity 0, as the size query; with any room claimed it is an
    // invalid argument.
    EXPECT_EQ(save_BMP_indexed_mem(nullptr, 4096, &size, indices.data(), 2, 1, 72, 0,
                                   palette.data(), 2, 1, 0),
              BMP_ERR_FILE)
        << "no output with a capacity";
    EXPECT_EQ(size, size_unset);
}

// An existing file is replaced whole: nothing of it is left after the new bytes.
TEST_F(SaveIndexed, ReplacesAnExistingFileWhole) {
    // Far longer than the new file, which takes 54 + 16 bytes and at most 18 of codes, so any old
    // bytes left behind would show in the comparison.
    const std::string path = dir.write("existing.bmp", bytes(10000, 0xEE));
    const indexed_image c = {"3 x 2, RLE8", 3, 2, 8, 4, BMP_COMPRESSION_RLE};
    const caller_indices image = indices_for(c);
    const bytes palette = palette_for(4);
    ASSERT_EQ(save_BMP_indexed(path.c_str(), image.first_row, c.width, c.height, c.dpi, c.stride,
                               palette.data(), c.entries, c.bits, c.compression),
              0);
    bytes expected(4096);
    std::size_t size = 0;
    ASSERT_EQ(
        save_to_memory(c, image.first_row, palette.data(), expected.data(), expected.size(), &size),
        0);
    // Cuts the buffer to the bytes written, so that the comparison covers the file's length as
    // well as its contents.
    expected.resize(size);
    EXPECT_EQ(read_whole_file(path), expected);
}

}  // namespace
}  // namespace tavbmp::test

/*
 * Builds a fixed set of small images that store their pixels in different ways: palette indices,
 * run-length codes, bit-field masks and plain colour bytes. sample_of keeps each built file with
 * the offsets and shape its builder implies. The arrival checks use these to tell whether the
 * first bytes of a file already hold a given pixel, or all of them.
 */
#include "support/image_samples.h"

namespace tavbmp::test {

bytes distinct_palette(int count) {
    bytes out;
    for (int k = 0; k < count; ++k) {
        // Red counts up and green counts down, so up to 256 entries all differ. Blue wraps from
        // entry 37 on, where 7 * 37 + 1 = 260 becomes 4.
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(7 * k + 1), static_cast<std::uint8_t>(255 - k),
                    static_cast<std::uint8_t>(k), 0});
    }
    return out;
}

bytes varied_bytes(std::size_t count, unsigned seed) {
    bytes out(count);
    for (std::size_t k = 0; k < count; ++k) {
        // As 53 is odd, 256 bytes in a row never repeat; seed 5 gives 5, 58, 111, 164, 217, 14.
        out[k] = static_cast<std::uint8_t>(k * 53 + seed);
    }
    return out;
}

image_sample sample_of(std::string name, const bmp_builder& b, bool run_length_coded) {
    const bytes file = b.build();
    // Counted back from the end, where the pixels lie. pixel_offset is not consulted, so it must
    // keep its default for rows_start to agree with the header.
    const auto rows_start = static_cast<std::uint32_t>(file.size() - b.pixels.size());
    const auto headers_end =
        static_cast<std::uint32_t>(rows_start - b.gap.size() - b.palette.size());
    // The OS/2 1.x height is unsigned, so only the longer headers can mark rows as top-down.
    const bool top_down = b.height < 0 && !b.os2_core;
    return {std::move(name), file,        run_length_coded, headers_end,
            rows_start,      b.bit_count, b.width,          top_down ? -b.height : b.height,
            top_down};
}

// The index counts pixels from the top left, row by row, whatever the stored order. Rows are taken
// to have a fixed size, so the result means nothing for run-length coded samples, and the width
// must not be 0.
bool pixel_arrived(const image_sample& sample, std::size_t index, std::uint64_t delivered) {
    const auto width = static_cast<std::uint64_t>(sample.width);
    const std::uint64_t y = index / width;
    const std::uint64_t x = index % width;
    const std::uint64_t file_row =
        sample.top_down ? y : static_cast<std::uint64_t>(sample.height) - 1 - y;
    const auto bits = static_cast<std::uint64_t>(sample.bits_per_pixel);
    const std::uint64_t row_bytes = (width * bits + 31) / 32 * 4;
    // In the 8-bit 5 x 3 sample, rows start at 118 and take 8 bytes each; pixel 0 lies in the
    // third stored row and needs 118 + 16 + 1 = 135 bytes. Bits round up to whole bytes, so the
    // first two 4-bit pixels of a row arrive together.
    return sample.rows_start + file_row * row_bytes + ((x + 1) * bits + 7) / 8 <= delivered;
}

bool every_pixel_arrived(const image_sample& sample, std::uint64_t delivered) {
    // The last pixel of the row stored last: the bottom row of a top-down file.
    const auto width = static_cast<std::size_t>(sample.width);
    const std::size_t last =
        sample.top_down ? width * static_cast<std::size_t>(sample.height) - 1 : width - 1;
    // Padding after the last pixel is not waited for: the 8-bit 5 x 3 sample is complete at 139 of
    // its 142 bytes.
    return pixel_arrived(sample, last, delivered);
}

namespace {

image_sample plain(std::string name, const bmp_builder& b) {
    return sample_of(std::move(name), b, false);
}

image_sample coded(std::string name, const bmp_builder& b) {
    return sample_of(std::move(name), b, true);
}

}  // namespace

std::vector<image_sample> image_samples() {
    using namespace rle;
    std::vector<image_sample> samples;
    {
        bmp_builder b = image(5, 3, 8);
        b.colours_used = 16;
        b.palette = distinct_palette(16);
        b.pixels = {0, 1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 0, 0, 0};
        samples.push_back(plain("8-bit 5 x 3", b));
    }
    {
        bmp_builder b = image(6, 4, 8);
        b.compression = 1;
        b.colours_used = 16;
        b.palette = distinct_palette(16);
        // The bottom row is filled by 3 + 3 pixels. The next gets two, then the delta moves to
        // column 4 one row up, where two more end that row; the eight pixels jumped over are never
        // coded. The top row takes 5 + 1.
        b.pixels = codes({run(3, {1}), absolute(3, {2, 3, 4}), end_of_line(), run(2, {5}),
                          delta(2, 1), run(2, {6}), end_of_line(), absolute(5, {7, 8, 9, 10, 11}),
                          run(1, {12}), end_of_bitmap()});
        samples.push_back(coded("RLE8 6 x 4", b));
    }
    {
        bmp_builder b = image(7, 3, 4);
        b.compression = 2;
        b.palette = distinct_palette(16);
        // The run alternates 1 and 2 over seven pixels. The absolute run of five leaves its last
        // low nibble unused, and in the top row only columns 3 to 5 are coded.
        b.pixels =
            codes({run(7, {0x12}), end_of_line(), absolute(5, {0x34, 0x56, 0x70}), run(2, {0x89}),
                   end_of_line(), delta(3, 0), absolute(3, {0xAB, 0xC0}), end_of_bitmap()});
        samples.push_back(coded("RLE4 7 x 3", b));
    }
    {
        bmp_builder b = image(3, 3, 24);
        b.header_size = 64;  // OS/2 2.x, where compression 4 is 24-bit RLE
        b.compression = 4;
        b.pixels = codes({run(2, {10, 20, 30}), absolute(1, {40, 50, 60}), end_of_line(),
                          absolute(3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), end_of_line(), delta(1, 0),
                          run(1, {90, 80, 70}), end_of_bitmap()});
        samples.push_back(coded("RLE24 3 x 3", b));
    }
    {
        bmp_builder b = image(3, 3, 16);
        b.compression = 3;
        b.masks = {0xF800, 0x07E0, 0x001F};
        b.pixels = varied_bytes(8 * 3, 5);
        samples.push_back(plain("16-bit 5-6-5 3 x 3", b));
    }
    {
        bmp_builder b = image(3, 2, 24);
        b.pixels = varied_bytes(12 * 2, 9);
        samples.push_back(plain("24-bit 3 x 2", b));
    }
    {
        bmp_builder b = image(2, -3, 32);
        b.header_size = 56;
        b.compression = 3;
        b.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        b.pixels = varied_bytes(8 * 3, 11);
        samples.push_back(plain("32-bit with alpha 2 x 3, top-down", b));
    }
    {
        bmp_builder b = image(3, 2, 4);
        b.colours_used = 5;
        b.palette = distinct_palette(5);
        // The bottom row holds indices 0, 1 and 7, and 7 lies past the five palette entries; the
        // upper row holds 2, 3 and 4.
        b.pixels = {0x01, 0x70, 0, 0, 0x23, 0x40, 0, 0};
        samples.push_back(plain("4-bit 3 x 2, 5 entries", b));
    }
    {
        // 3-byte entries, as many as fit before the pixel offset.
        bmp_builder b = image(5, 2, 8);
        b.os2_core = true;
        // This header has no colour count, so the entries follow from the offsets: 26 header bytes
        // and 48 palette bytes put the pixels at 74, and (74 - 26) / 3 = 16.
        for (int k = 0; k < 16; ++k) {
            b.palette.insert(b.palette.end(), {static_cast<std::uint8_t>(16 * k), 9,
                                               static_cast<std::uint8_t>(255 - k)});
        }
        b.pixels = {1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0};
        samples.push_back(plain("OS/2 1.x 8-bit 5 x 2, 16 entries", b));
    }
    return samples;
}

}  // namespace tavbmp::test

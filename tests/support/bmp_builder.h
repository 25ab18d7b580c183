// Builds BMP files byte by byte for tests: every header field can be set,
// and anything not set takes the value a careful writer would give it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tavbmp::test {

using bytes = std::vector<std::uint8_t>;

struct bmp_builder {
    char signature[2] = {'B', 'M'};
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bit_count = 24;
    std::uint32_t compression = 0;
    // Extra header bytes beyond 40 are zeros. OS/2 2.x's shorter headers (16
    // to 39 bytes) take just their bytes, the fields past them left out; a
    // size below 16 still takes 40 bytes.
    std::uint32_t header_size = 40;
    // OS/2 1.x's 12-byte header instead (16-bit width and height, planes and
    // bit count; header_size and the fields it lacks are not written).
    bool os2_core = false;
    // Bit-field masks (red, green, blue and maybe alpha), written from byte 54
    // on: inside a header of 52 bytes or more, after a 40-byte one.
    std::vector<std::uint32_t> masks;
    std::uint32_t colours_used = 0;
    std::int32_t pixels_per_metre = 2835;
    // Fields the readers ignore.
    std::optional<std::int32_t> y_pixels_per_metre;  // default: pixels_per_metre
    std::uint16_t planes = 1;
    std::uint32_t image_size = 0;
    std::uint32_t colours_important = 0;
    bytes palette;  // raw entries: blue, green, red, reserved (OS/2 1.x: no reserved byte)
    bytes gap;      // bytes between the palette and the pixels
    bytes pixels;   // rows as stored: bottom row first, padded
    // Default: right after the headers, the palette and the gap.
    std::optional<std::uint32_t> pixel_offset;

    bytes build() const;
};

// A builder for an image of this size and depth, every other field as above.
bmp_builder image(std::int32_t width, std::int32_t height, std::uint16_t depth);

// A palette from (blue, green, red) triples.
bytes palette_of(std::initializer_list<std::initializer_list<std::uint8_t>> entries);

// Concatenates rows given bottom row first, each padded with zeros to `row_bytes`.
bytes padded_rows(std::initializer_list<bytes> rows_bottom_first, std::size_t row_bytes);

// The first `count` bytes of `all`.
bytes truncated(const bytes& all, std::size_t count);

// Run-length codes, as RLE8, RLE4 and OS/2's 24-bit RLE store them.
namespace rle {
// `count` pixels of one stored value: an index (RLE8), two alternating
// indices (RLE4, high nibble first) or, for 24-bit codes, blue, green, red.
bytes run(std::uint8_t count, const bytes& value);
// An absolute run of `count` pixels stored as `stored`, padded to 2 bytes.
bytes absolute(std::uint8_t count, const bytes& stored);
bytes end_of_line();
bytes end_of_bitmap();
bytes delta(std::uint8_t right, std::uint8_t up);
bytes codes(std::initializer_list<bytes> parts);
}  // namespace rle

}  // namespace tavbmp::test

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
    std::uint32_t header_size = 40;  // extra header bytes beyond 40 are zeros
    std::uint32_t colours_used = 0;
    std::int32_t pixels_per_metre = 2835;
    // Fields the readers ignore.
    std::optional<std::int32_t> y_pixels_per_metre;  // default: pixels_per_metre
    std::uint16_t planes = 1;
    std::uint32_t image_size = 0;
    std::uint32_t colours_important = 0;
    bytes palette;  // raw 4-byte entries: blue, green, red, reserved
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

}  // namespace tavbmp::test

// The palette image the benchmark saves and loads: a page of printed text
// at 300 dpi as palette indices, drawn here so that its runs are the ones a
// real page has (long runs of white in margins and between lines; in a line
// of text, stems a few pixels wide with anti-aliased edges, the gaps between
// letters and words, bowls and bars).
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct palette_image {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> indices;  // one a pixel, tight rows, top row first
    std::vector<std::uint8_t> palette;  // 4 bytes an entry: blue, green, red, 0
    std::int32_t palette_entries;
};

// A page of text `width` x `height` pixels: a heading, then paragraphs of
// words in lines 56 pixels apart (an 11-point face), margins of a tenth of
// the page's width. The letters are drawn from a handful of shapes (bowls,
// stems, arches, ascenders, descenders, diagonals), 4 x 4 samples a pixel:
// index k is k sixteenths of ink, 17 greys from white (0) to black (16).
palette_image draw_text_page(std::int32_t width, std::int32_t height);

}  // namespace bench

// A small run-length encoder for the benchmark's RLE8 and RLE4 files: rows
// of palette indices in, the codes a BMP file stores out.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// Appends the codes of one row of `indices` (one index a byte, below 256 for
// RLE8 and below 16 for RLE4) to `codes`, then an end-of-line code, or the
// end-of-bitmap code after the last row. The encoder is greedy: a run of at
// least 3 equal pixels (RLE4: of two alternating colours) becomes one coded
// run, the pixels between runs absolute runs of 3 to 255 pixels, and shorter
// stretches coded runs of 1 or 2. RLE4's absolute runs have an even length:
// Pillow misreads odd ones, and its pixels are checked against tavbmp's.
void append_rle8_row(const std::vector<std::uint8_t>& indices, bool last_row,
                     std::vector<std::uint8_t>& codes);
void append_rle4_row(const std::vector<std::uint8_t>& indices, bool last_row,
                     std::vector<std::uint8_t>& codes);

}  // namespace bench

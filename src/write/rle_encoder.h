// Run-length coding of palette indices for saving: RLE8 (8 bits an index)
// and RLE4 (4). A row's runs of one index become encoded runs (a count and
// the index), other stretches absolute runs (a 0, a count of 3 or more, the
// indices, padded to 16 bits; at 4 bits of even length only, as some
// decoders misread odd ones), and an end-of-line code ends every row; no
// delta codes. A pixel never costs more than 2 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavbmp {

inline constexpr std::size_t rle_end_bytes = 2;  // end of line, end of bitmap

// The bytes of one row's codes, its end of line included: at most
// 2 * pixel_count + 2.
std::size_t rle_row_bytes(const std::uint8_t* indices, std::int32_t pixel_count, int bits) noexcept;

// Writes one row's codes and its end of line at `destination`, which has room
// for rle_row_bytes of them; returns how many it wrote.
std::size_t encode_rle_row(const std::uint8_t* indices, std::int32_t pixel_count, int bits,
                           std::uint8_t* destination) noexcept;

// Writes the end-of-bitmap code: rle_end_bytes bytes.
void encode_rle_end(std::uint8_t* destination) noexcept;

}  // namespace tavbmp

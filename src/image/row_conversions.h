// The pixel conversions between the file's rows and the caller's: one row at
// a time, or a run of rows at fixed distances (a negative distance walks up a
// top-down buffer), which keeps the per-row work inside one tight loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/palette.h"

namespace tavbmp {

// Writes the complement of the first (bit_count + 7) / 8 bytes of `source`
// to `destination`; nothing for a bit count of 0 or less. Bits past the
// width in the last byte are complemented too.
void invert_mono_row(const std::uint8_t* source, std::int32_t bit_count,
                     std::uint8_t* destination) noexcept;

// For each of `row_count` rows, the first (bit_count + 7) / 8 bytes of the
// source row, complemented when `invert` is set, copied unchanged otherwise.
// Nothing else of either row is read or written.
void transfer_mono_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                        std::uint8_t* destination, std::ptrdiff_t destination_stride,
                        std::int32_t bit_count, std::int32_t row_count, bool invert) noexcept;

// Copies the first `byte_count` bytes of each of `row_count` rows.
void copy_rows(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination,
               std::ptrdiff_t destination_stride, std::size_t byte_count,
               std::int32_t row_count) noexcept;

// Turns `pixel_count` palette indices (4 bits each, high nibble first, or
// 8 bits each) into blue, green, red triples: exactly 3 * pixel_count bytes.
void expand_index_row(const palette_table& palette, int bits_per_index, const std::uint8_t* source,
                      std::int32_t pixel_count, std::uint8_t* destination) noexcept;

// The palette prepared for expansion, built once per image. For the
// processor's vector unit, where it has one (`vector_unit`), `channels` holds
// the palette's blue, green and red bytes apart. Otherwise `colours` holds
// palette entry i's blue, green and red bytes in the low three bytes of word
// i (the top byte zero), and at 4 bits `pairs` holds the six bytes of source
// byte b's two pixels (the top two bytes zero), so a word can be stored whole
// where the row has room for it. Only the part in use is filled.
struct expansion_table {
    int bits_per_index;
    bool vector_unit;
    std::array<std::uint32_t, 256> colours;
    std::array<std::uint64_t, 256> pairs;
    std::array<std::array<std::uint8_t, 256>, 3> channels;
};

// The vector unit is used where the processor has the instructions, unless
// not allowed (the plain loops can then be checked on any processor).
expansion_table make_expansion_table(const palette_table& palette, int bits_per_index,
                                     bool vector_unit_allowed) noexcept;

// expand_index_row over `row_count` rows: writes exactly 3 * pixel_count bytes
// of each destination row and reads only the index bytes of each source row.
void expand_index_rows(const expansion_table& table, const std::uint8_t* source,
                       std::ptrdiff_t source_stride, std::uint8_t* destination,
                       std::ptrdiff_t destination_stride, std::int32_t pixel_count,
                       std::int32_t row_count) noexcept;

}  // namespace tavbmp

#include "image/row_conversions.h"

#include <cstring>

namespace tavbmp {

namespace {

// A machine word at a time, then the last bytes one by one.
void transfer_mono_row(const std::uint8_t* source, std::uint8_t* destination,
                       std::size_t byte_count, std::uint64_t flip) noexcept {
    std::size_t k = 0;
    for (; k + 8 <= byte_count; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, source + k, sizeof word);
        word ^= flip;
        std::memcpy(destination + k, &word, sizeof word);
    }
    for (; k < byte_count; ++k) {
        destination[k] = static_cast<std::uint8_t>(source[k] ^ flip);
    }
}

void put_pixel(const palette_entry& entry, std::uint8_t* bytes) noexcept {
    bytes[0] = entry.blue;
    bytes[1] = entry.green;
    bytes[2] = entry.red;
}

// Each pixel is stored as a whole 4-byte table entry, its fourth byte landing
// where the next pixel goes; only the last pixel is stored as 3 bytes, so the
// row's padding is never written.
void expand_8_bit_row(const expansion_table& table, const std::uint8_t* source,
                      std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    std::int64_t i = 0;
    for (; i + 1 < pixel_count; ++i) {
        std::memcpy(destination + 3 * i, table.packed[source[i]].data(), 4);
    }
    if (i < pixel_count) {
        std::memcpy(destination + 3 * i, table.packed[source[i]].data(), 3);
    }
}

// Each source byte gives two pixels, stored as a whole 8-byte table entry
// while the row has room for its two spare bytes, then as the 6 or 3 bytes left.
void expand_4_bit_row(const expansion_table& table, const std::uint8_t* source,
                      std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    const std::int64_t pairs = pixel_count / 2;
    const bool odd = pixel_count % 2 != 0;
    // 6 * j + 8 <= 3 * pixel_count: every pair but the last, and the last too
    // when an odd pixel follows it.
    const std::int64_t whole_stores = odd ? pairs : (pairs > 0 ? pairs - 1 : 0);
    std::int64_t j = 0;
    for (; j < whole_stores; ++j) {
        std::memcpy(destination + 6 * j, table.packed[source[j]].data(), 8);
    }
    for (; j < pairs; ++j) {
        std::memcpy(destination + 6 * j, table.packed[source[j]].data(), 6);
    }
    if (odd) {
        // The high nibble: the first pixel of the entry; the low nibble is unused.
        std::memcpy(destination + 6 * pairs, table.packed[source[pairs]].data(), 3);
    }
}

}  // namespace

void invert_mono_row(const std::uint8_t* source, std::int32_t bit_count,
                     std::uint8_t* destination) noexcept {
    transfer_mono_rows(source, 0, destination, 0, bit_count, 1, true);
}

void transfer_mono_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                        std::uint8_t* destination, std::ptrdiff_t destination_stride,
                        std::int32_t bit_count, std::int32_t row_count, bool invert) noexcept {
    if (bit_count <= 0) {
        return;
    }
    const auto byte_count = static_cast<std::size_t>((std::int64_t{bit_count} + 7) / 8);
    const std::uint64_t flip = invert ? ~std::uint64_t{0} : 0;
    for (std::int32_t r = 0; r < row_count; ++r) {
        transfer_mono_row(source + r * source_stride, destination + r * destination_stride,
                          byte_count, flip);
    }
}

expansion_table make_expansion_table(const palette_table& palette, int bits_per_index) noexcept {
    expansion_table table{};
    table.bits_per_index = bits_per_index;
    for (int b = 0; b < 256; ++b) {
        std::uint8_t* packed = table.packed[static_cast<std::size_t>(b)].data();
        if (bits_per_index == 4) {
            put_pixel(palette[static_cast<std::size_t>(b >> 4)], packed);
            put_pixel(palette[static_cast<std::size_t>(b & 0x0F)], packed + 3);
        } else {
            put_pixel(palette[static_cast<std::size_t>(b)], packed);
        }
    }
    return table;
}

void expand_index_rows(const expansion_table& table, const std::uint8_t* source,
                       std::ptrdiff_t source_stride, std::uint8_t* destination,
                       std::ptrdiff_t destination_stride, std::int32_t pixel_count,
                       std::int32_t row_count) noexcept {
    if (pixel_count <= 0) {
        return;
    }
    for (std::int32_t r = 0; r < row_count; ++r) {
        const std::uint8_t* indices = source + r * source_stride;
        std::uint8_t* pixels = destination + r * destination_stride;
        if (table.bits_per_index == 4) {
            expand_4_bit_row(table, indices, pixel_count, pixels);
        } else {
            expand_8_bit_row(table, indices, pixel_count, pixels);
        }
    }
}

void expand_index_row(const palette_table& palette, int bits_per_index,
                      const std::uint8_t* source, std::int32_t pixel_count,
                      std::uint8_t* destination) noexcept {
    const expansion_table table = make_expansion_table(palette, bits_per_index);
    expand_index_rows(table, source, 0, destination, 0, pixel_count, 1);
}

}  // namespace tavbmp

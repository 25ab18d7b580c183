#include "image/row_conversions.h"

#include "image/expansion_avx512.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavbmp {

namespace {

#if defined(__GNUC__)
// 16 bytes: one SSE2 or NEON register; plain scalar code elsewhere.
using byte_block = std::uint8_t __attribute__((vector_size(16)));
#endif

// As many bytes at a time as the machine takes, then the last bytes one by one;
// `flip` is all ones to complement the bytes, zero to copy them.
void transfer_row(const std::uint8_t* source, std::uint8_t* destination, std::size_t byte_count,
                  std::uint64_t flip) noexcept {
    std::size_t k = 0;
#if defined(__GNUC__)
    const auto flip_byte = static_cast<std::uint8_t>(flip);
    for (; k + 2 * sizeof(byte_block) <= byte_count; k += 2 * sizeof(byte_block)) {
        byte_block first;
        byte_block second;
        std::memcpy(&first, source + k, sizeof first);
        std::memcpy(&second, source + k + sizeof first, sizeof second);
        first ^= flip_byte;  // every byte of the block
        second ^= flip_byte;
        std::memcpy(destination + k, &first, sizeof first);
        std::memcpy(destination + k + sizeof first, &second, sizeof second);
    }
#endif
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

void prefetch_row(const std::uint8_t* source, std::uint8_t* destination,
                  std::size_t byte_count) noexcept {
#if defined(__GNUC__)
    constexpr std::size_t cache_line = 64;
    for (std::size_t k = 0; k < byte_count; k += cache_line) {
        __builtin_prefetch(source + k, 0);
        __builtin_prefetch(destination + k, 1);
    }
#else
    (void)source;
    (void)destination;
    (void)byte_count;
#endif
}

// Rows are often far apart in memory and visited against the direction
// hardware prefetchers expect (the caller's buffer upward), so rows about
// 2 KiB ahead are fetched while this one is worked on: far enough to hide a
// miss, near enough to stay cached. Rows of a few cache lines follow each
// other closely enough for the hardware to see the stream by itself.
void transfer_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                   std::uint8_t* destination, std::ptrdiff_t destination_stride,
                   std::size_t byte_count, std::int32_t row_count, std::uint64_t flip) noexcept {
    constexpr std::size_t fetch_distance = 2048;
    constexpr std::size_t smallest_fetched_row = 256;
    const bool fetch = byte_count >= smallest_fetched_row;
    const auto ahead = static_cast<std::int32_t>(fetch ? fetch_distance / byte_count + 1 : 0);
    for (std::int32_t r = 0; r < row_count; ++r) {
        if (fetch && r + ahead < row_count) {
            prefetch_row(source + (r + ahead) * source_stride,
                         destination + (r + ahead) * destination_stride, byte_count);
        }
        transfer_row(source + r * source_stride, destination + r * destination_stride, byte_count,
                     flip);
    }
}

void put_pixel(const palette_entry& entry, std::uint8_t* bytes) noexcept {
    bytes[0] = entry.blue;
    bytes[1] = entry.green;
    bytes[2] = entry.red;
}

// The 8 bytes of the table's entry for a source byte; every byte value has one.
const std::uint8_t* packed_entry(const expansion_table& table, std::uint8_t index) noexcept {
    const auto* entries = table.packed.data();
    return entries[index].data();
}

std::uint64_t packed_word(const expansion_table& table, std::uint8_t index) noexcept {
    std::uint64_t word;
    std::memcpy(&word, packed_entry(table, index), sizeof word);
    return word;
}

// Eight pixels are 24 bytes: three machine words assembled from the table's
// entries, where the byte order of a word is the byte order in memory. The
// last pixels go one at a time, each as a whole 4-byte entry whose spare byte
// lands where the next pixel goes, and the very last as 3 bytes, so the
// row's padding is never written.
void expand_8_bit_row(const expansion_table& table, const std::uint8_t* source,
                      std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    std::int64_t i = 0;
#if defined(TAVBMP_AVX512_EXPANSION)
    if (table.vector_unit) {
        i = avx512::expand_8_bit(table.channels, source, pixel_count, destination);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= pixel_count; i += 8) {
            const std::uint8_t* index = source + i;
            const std::uint64_t p0 = packed_word(table, index[0]);
            const std::uint64_t p1 = packed_word(table, index[1]);
            const std::uint64_t p2 = packed_word(table, index[2]);
            const std::uint64_t p3 = packed_word(table, index[3]);
            const std::uint64_t p4 = packed_word(table, index[4]);
            const std::uint64_t p5 = packed_word(table, index[5]);
            const std::uint64_t p6 = packed_word(table, index[6]);
            const std::uint64_t p7 = packed_word(table, index[7]);
            // Three separate stores: gathering the words in an array first
            // makes compilers copy it through the stack.
            const std::uint64_t low = p0 | p1 << 24 | p2 << 48;
            const std::uint64_t middle = p2 >> 16 | p3 << 8 | p4 << 32 | p5 << 56;
            const std::uint64_t high = p5 >> 8 | p6 << 16 | p7 << 40;
            std::uint8_t* pixels = destination + 3 * i;
            std::memcpy(pixels, &low, 8);
            std::memcpy(pixels + 8, &middle, 8);
            std::memcpy(pixels + 16, &high, 8);
        }
    }
    for (; i + 1 < pixel_count; ++i) {
        std::memcpy(destination + 3 * i, packed_entry(table, source[i]), 4);
    }
    if (i < pixel_count) {
        std::memcpy(destination + 3 * i, packed_entry(table, source[i]), 3);
    }
}

// Each source byte gives two pixels, stored as a whole 8-byte table entry
// while the row has room for its two spare bytes, then as the 6 or 3 bytes left.
void expand_4_bit_row(const expansion_table& table, const std::uint8_t* source,
                      std::int64_t pixel_count, std::uint8_t* destination) noexcept {
#if defined(TAVBMP_AVX512_EXPANSION)
    if (table.vector_unit) {
        // Whole groups are an even number of pixels: the rest starts on a byte.
        const std::int64_t done =
            avx512::expand_4_bit(table.channels, source, pixel_count, destination);
        source += done / 2;
        destination += 3 * done;
        pixel_count -= done;
    }
#endif
    const std::int64_t pairs = pixel_count / 2;
    const bool odd = pixel_count % 2 != 0;
    // 6 * j + 8 <= 3 * pixel_count: every pair but the last, and the last too
    // when an odd pixel follows it.
    const std::int64_t whole_stores = odd ? pairs : (pairs > 0 ? pairs - 1 : 0);
    std::int64_t j = 0;
    for (; j < whole_stores; ++j) {
        std::memcpy(destination + 6 * j, packed_entry(table, source[j]), 8);
    }
    for (; j < pairs; ++j) {
        std::memcpy(destination + 6 * j, packed_entry(table, source[j]), 6);
    }
    if (odd) {
        // The high nibble: the first pixel of the entry; the low nibble is unused.
        std::memcpy(destination + 6 * pairs, packed_entry(table, source[pairs]), 3);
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
    transfer_rows(source, source_stride, destination, destination_stride, byte_count, row_count,
                  invert ? ~std::uint64_t{0} : 0);
}

void copy_rows(const std::uint8_t* source, std::ptrdiff_t source_stride, std::uint8_t* destination,
               std::ptrdiff_t destination_stride, std::size_t byte_count,
               std::int32_t row_count) noexcept {
    transfer_rows(source, source_stride, destination, destination_stride, byte_count, row_count, 0);
}

expansion_table make_expansion_table(const palette_table& palette, int bits_per_index) noexcept {
    expansion_table table{};
    table.bits_per_index = bits_per_index;
#if defined(TAVBMP_AVX512_EXPANSION)
    table.vector_unit = avx512::available();
#endif
    std::uint8_t* blue = table.channels[0].data();
    std::uint8_t* green = table.channels[1].data();
    std::uint8_t* red = table.channels[2].data();
    const palette_entry* entries = palette.data();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        blue[i] = entries[i].blue;
        green[i] = entries[i].green;
        red[i] = entries[i].red;
    }
    auto* packed_entries = table.packed.data();
    for (int b = 0; b < 256; ++b) {
        std::uint8_t* packed = packed_entries[b].data();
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

void expand_index_row(const palette_table& palette, int bits_per_index, const std::uint8_t* source,
                      std::int32_t pixel_count, std::uint8_t* destination) noexcept {
    const expansion_table table = make_expansion_table(palette, bits_per_index);
    expand_index_rows(table, source, 0, destination, 0, pixel_count, 1);
}

}  // namespace tavbmp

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
using word_pair = std::uint64_t __attribute__((vector_size(16)));
using word_quad = std::uint32_t __attribute__((vector_size(16)));
#endif

// One word of bytes at offset `at`, complemented when `flip` is all ones.
template <class word>
void transfer_word(const std::uint8_t* source, std::uint8_t* destination, std::size_t at,
                   word flip) noexcept {
    word value;
    std::memcpy(&value, source + at, sizeof value);
    value ^= flip;
    std::memcpy(destination + at, &value, sizeof value);
}

// As many bytes at a time as the machine takes; a row's last bytes go as one
// more whole word that may overlap bytes already done, storing them again
// with the same values, so no row ends in a loop of single bytes. `flip` is
// all ones to complement the bytes, zero to copy them. Source and destination
// are separate rows.
#if defined(__GNUC__)
// Inlined into the row loops: a call per row costs as much as a short row.
__attribute__((always_inline))
#endif
inline void
transfer_row(const std::uint8_t* source, std::uint8_t* destination, std::size_t byte_count,
             std::uint64_t flip) noexcept {
    std::size_t k = 0;
#if defined(__GNUC__)
    if (byte_count >= sizeof(byte_block)) {
        const byte_block flip_block = byte_block{} + static_cast<std::uint8_t>(flip);
        for (; k + 2 * sizeof(byte_block) <= byte_count; k += 2 * sizeof(byte_block)) {
            transfer_word(source, destination, k, flip_block);
            transfer_word(source, destination, k + sizeof(byte_block), flip_block);
        }
        if (k + sizeof(byte_block) <= byte_count) {
            transfer_word(source, destination, k, flip_block);
            k += sizeof(byte_block);
        }
        if (k < byte_count) {
            transfer_word(source, destination, byte_count - sizeof(byte_block), flip_block);
        }
        return;
    }
#endif
    if (byte_count >= sizeof(std::uint64_t)) {
        for (; k + sizeof(std::uint64_t) <= byte_count; k += sizeof(std::uint64_t)) {
            transfer_word(source, destination, k, flip);
        }
        if (k < byte_count) {
            transfer_word(source, destination, byte_count - sizeof(std::uint64_t), flip);
        }
        return;
    }
    if (byte_count >= sizeof(std::uint32_t)) {
        const auto flip_word = static_cast<std::uint32_t>(flip);
        transfer_word(source, destination, 0, flip_word);
        transfer_word(source, destination, byte_count - sizeof(std::uint32_t), flip_word);
        return;
    }
    for (; k < byte_count; ++k) {
        destination[k] = static_cast<std::uint8_t>(source[k] ^ flip);
    }
}

// Rows of 4 or 8 bytes lying next to each other in both runs, one run going
// up while the other goes down, as a narrow image's rows do: one register
// holds several rows, and reversing its words puts them in the other order.
// False, doing nothing, when the rows are not laid out so. A run whose source
// goes down is taken from its other end.
bool transfer_adjacent_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                            std::uint8_t* destination, std::ptrdiff_t destination_stride,
                            std::size_t byte_count, std::int32_t row_count,
                            std::uint64_t flip) noexcept {
#if defined(__GNUC__)
    const auto row = static_cast<std::ptrdiff_t>(byte_count);
    if ((byte_count != 4 && byte_count != 8) || source_stride != -destination_stride ||
        (source_stride != row && source_stride != -row) || row_count < 2) {
        return false;
    }
    if (source_stride < 0) {
        source += (row_count - 1) * source_stride;
        destination += (row_count - 1) * destination_stride;
    }
    // Source row r is at source + r * row, destination row r at destination - r * row.
    const auto rows_per_block = static_cast<std::int32_t>(sizeof(byte_block) / byte_count);
    std::int32_t r = 0;
    for (; r + rows_per_block <= row_count; r += rows_per_block) {
        const std::uint8_t* from = source + r * row;
        std::uint8_t* to = destination - (r + rows_per_block - 1) * row;
        if (byte_count == 8) {
            word_pair rows;
            std::memcpy(&rows, from, sizeof rows);
            rows = __builtin_shufflevector(rows, rows, 1, 0) ^ flip;
            std::memcpy(to, &rows, sizeof rows);
        } else {
            word_quad rows;
            std::memcpy(&rows, from, sizeof rows);
            rows =
                __builtin_shufflevector(rows, rows, 3, 2, 1, 0) ^ static_cast<std::uint32_t>(flip);
            std::memcpy(to, &rows, sizeof rows);
        }
    }
    // The rows after the last whole register, one by one, from the run's start.
    for (; r < row_count; ++r) {
        transfer_row(source + r * row, destination - r * row, byte_count, flip);
    }
    return true;
#else
    (void)source, (void)source_stride, (void)destination, (void)destination_stride;
    (void)byte_count, (void)row_count, (void)flip;
    return false;
#endif
}

#if defined(__GNUC__)
// Rows of 16 to 64 bytes: `words` 16-byte words a row, the last one ending at
// the row's end (overlapping the one before when the row is not a multiple
// of 16), and no test within a row: an icon's rows cost a few instructions.
template <std::size_t words>
void transfer_short_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                         std::uint8_t* destination, std::ptrdiff_t destination_stride,
                         std::size_t byte_count, std::int32_t row_count, byte_block flip) noexcept {
    const std::size_t last = byte_count - sizeof(byte_block);
    for (std::int32_t r = 0; r < row_count; ++r) {
        const std::uint8_t* from = source + r * source_stride;
        std::uint8_t* to = destination + r * destination_stride;
        for (std::size_t w = 0; w + 1 < words; ++w) {
            transfer_word(from, to, w * sizeof(byte_block), flip);
        }
        transfer_word(from, to, last, flip);
    }
}
#endif

// Rows of 16 to 64 bytes through transfer_short_rows; false for other rows.
bool transfer_rows_of_a_few_words(const std::uint8_t* source, std::ptrdiff_t source_stride,
                                  std::uint8_t* destination, std::ptrdiff_t destination_stride,
                                  std::size_t byte_count, std::int32_t row_count,
                                  std::uint64_t flip) noexcept {
#if defined(__GNUC__)
    if (byte_count < sizeof(byte_block) || byte_count > 4 * sizeof(byte_block)) {
        return false;
    }
    const byte_block flip_block = byte_block{} + static_cast<std::uint8_t>(flip);
    switch ((byte_count + sizeof(byte_block) - 1) / sizeof(byte_block)) {
        case 1:
            transfer_short_rows<1>(source, source_stride, destination, destination_stride,
                                   byte_count, row_count, flip_block);
            break;
        case 2:
            transfer_short_rows<2>(source, source_stride, destination, destination_stride,
                                   byte_count, row_count, flip_block);
            break;
        case 3:
            transfer_short_rows<3>(source, source_stride, destination, destination_stride,
                                   byte_count, row_count, flip_block);
            break;
        default:
            transfer_short_rows<4>(source, source_stride, destination, destination_stride,
                                   byte_count, row_count, flip_block);
            break;
    }
    return true;
#else
    (void)source, (void)source_stride, (void)destination, (void)destination_stride;
    (void)byte_count, (void)row_count, (void)flip;
    return false;
#endif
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
// miss, near enough to stay cached. Of a longer row only its first 2 KiB
// are fetched, the start the hardware cannot foresee: a whole 24000-byte
// row, in two buffers, is more than the first-level cache holds. Rows of a
// few cache lines follow each other closely enough for the hardware to see
// the stream by itself. The fetched rows, when only copied, go through the
// C library's memcpy: it moves them with the widest registers the processor
// has, chosen when the program starts, where this file's loops are built
// for 16-byte ones.
void transfer_rows(const std::uint8_t* source, std::ptrdiff_t source_stride,
                   std::uint8_t* destination, std::ptrdiff_t destination_stride,
                   std::size_t byte_count, std::int32_t row_count, std::uint64_t flip) noexcept {
    if (transfer_adjacent_rows(source, source_stride, destination, destination_stride, byte_count,
                               row_count, flip) ||
        transfer_rows_of_a_few_words(source, source_stride, destination, destination_stride,
                                     byte_count, row_count, flip)) {
        return;
    }
    constexpr std::size_t fetch_distance = 2048;
    constexpr std::size_t smallest_fetched_row = 256;
    const bool fetch = byte_count >= smallest_fetched_row;
    const auto ahead = static_cast<std::int32_t>(fetch ? fetch_distance / byte_count + 1 : 0);
    for (std::int32_t r = 0; r < row_count; ++r) {
        if (fetch && r + ahead < row_count) {
            prefetch_row(source + (r + ahead) * source_stride,
                         destination + (r + ahead) * destination_stride,
                         std::min(byte_count, fetch_distance));
        }
        if (fetch && flip == 0) {
            std::memcpy(destination + r * destination_stride, source + r * source_stride,
                        byte_count);
        } else {
            transfer_row(source + r * source_stride, destination + r * destination_stride,
                         byte_count, flip);
        }
    }
}

// Eight pixels are 24 bytes: three machine words assembled from the colour
// words, where the byte order of a word is the byte order in memory. The
// last pixels go one at a time, each as a whole 4-byte word whose top byte
// lands where the next pixel goes, and the very last as 3 bytes, so the
// row's padding is never written.
void expand_8_bit_row(const expansion_table& table, const std::uint8_t* source,
                      std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    const std::uint32_t* colours = table.colours.data();
    std::int64_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= pixel_count; i += 8) {
            const std::uint8_t* index = source + i;
            const std::uint64_t p0 = colours[index[0]];
            const std::uint64_t p1 = colours[index[1]];
            const std::uint64_t p2 = colours[index[2]];
            const std::uint64_t p3 = colours[index[3]];
            const std::uint64_t p4 = colours[index[4]];
            const std::uint64_t p5 = colours[index[5]];
            const std::uint64_t p6 = colours[index[6]];
            const std::uint64_t p7 = colours[index[7]];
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
    // Byte order aside, a word's first three bytes in memory are blue, green, red.
    for (; i + 1 < pixel_count; ++i) {
        std::memcpy(destination + 3 * i, &colours[source[i]], 4);
    }
    if (i < pixel_count) {
        std::memcpy(destination + 3 * i, &colours[source[i]], 3);
    }
}

// Each source byte gives two pixels, stored as a whole 8-byte word while the
// row has room for its two spare bytes, then as the 6 or 3 bytes left.
void expand_4_bit_row(const expansion_table& table, const std::uint8_t* source,
                      std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    const std::uint64_t* pairs = table.pairs.data();
    const std::int64_t pair_count = pixel_count / 2;
    const bool odd = pixel_count % 2 != 0;
    // 6 * j + 8 <= 3 * pixel_count: every pair but the last, and the last too
    // when an odd pixel follows it.
    const std::int64_t whole_stores = odd ? pair_count : (pair_count > 0 ? pair_count - 1 : 0);
    std::int64_t j = 0;
    for (; j < whole_stores; ++j) {
        std::memcpy(destination + 6 * j, &pairs[source[j]], 8);
    }
    for (; j < pair_count; ++j) {
        std::memcpy(destination + 6 * j, &pairs[source[j]], 6);
    }
    if (odd) {
        // The high nibble: the first pixel of the pair; the low nibble is unused.
        std::memcpy(destination + 6 * pair_count, &pairs[source[pair_count]], 3);
    }
}

// The word for a palette entry: its four bytes with the reserved one
// cleared, so that its first three bytes in memory are blue, green, red.
std::uint32_t colour_word(const palette_entry& entry) noexcept {
    constexpr std::uint32_t colour_bytes =
        std::endian::native == std::endian::little ? 0x00FFFFFF : 0xFFFFFF00;
    std::uint32_t word;
    std::memcpy(&word, &entry, sizeof word);
    return word & colour_bytes;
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

expansion_table make_expansion_table(const palette_table& palette, int bits_per_index,
                                     bool vector_unit_allowed) noexcept {
    // Only what the chosen loops read is filled.
    expansion_table table;
    table.bits_per_index = bits_per_index;
    table.vector_unit = false;
#if defined(TAVBMP_AVX512_EXPANSION)
    if (vector_unit_allowed && avx512::available()) {
        table.vector_unit = true;
        static_assert(sizeof(palette_table) == 4 * 256);
        avx512::split_channels(&palette.data()->blue, table.channels);
        return table;
    }
#else
    (void)vector_unit_allowed;
#endif
    std::uint32_t* colours = table.colours.data();
    const palette_entry* entries = palette.data();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = colour_word(entries[i]);
    }
    if (bits_per_index == 4) {
        // In memory: the high nibble's three bytes, the low nibble's, two zeros.
        std::uint64_t* pairs = table.pairs.data();
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint64_t first = colours[b >> 4];
            const std::uint64_t second = colours[b & 0x0F];
            pairs[b] = std::endian::native == std::endian::little ? first | second << 24
                                                                  : first << 32 | second << 8;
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
#if defined(TAVBMP_AVX512_EXPANSION)
    if (table.vector_unit) {
        if (table.bits_per_index == 4) {
            avx512::expand_4_bit_rows(table.channels, source, source_stride, destination,
                                      destination_stride, pixel_count, row_count);
        } else {
            avx512::expand_8_bit_rows(table.channels, source, source_stride, destination,
                                      destination_stride, pixel_count, row_count);
        }
        return;
    }
#endif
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
    const expansion_table table = make_expansion_table(palette, bits_per_index, true);
    expand_index_rows(table, source, 0, destination, 0, pixel_count, 1);
}

}  // namespace tavbmp

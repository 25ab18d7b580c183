/*
 * Two independent row conversions, each handling one row per call. Packing folds groups of indices
 * into bytes by shifting. Quantising turns the layout into byte offsets and chooses the loop for
 * green's width once per row, so each pixel costs only three table lookups and some shifts. The
 * tables are constants computed at compile time and the only state shared between calls.
 */
#include "image/saved_rows.h"

#include <array>
#include <cstring>

namespace tavbmp {

namespace {

// round(v * (2^bits - 1) / 255) for every byte: no value falls half-way, as
// 2 * v * (2^bits - 1) is even and an odd multiple of 255 is odd.
template <int bits>
constexpr std::array<std::uint16_t, 256> quantised_values() noexcept {
    std::array<std::uint16_t, 256> values{};
    for (std::uint32_t v = 0; v < 256; ++v) {
        // Adding 127 before the truncating division rounds to nearest: 128 at 5 bits gives (3968 +
        // 127) / 255 = 16, where plain division would give 15. 255 maps to exactly 31 or 63, so no
        // entry outgrows its field.
        values.at(v) = static_cast<std::uint16_t>((v * ((1U << bits) - 1) + 127) / 255);
    }
    return values;
}

constexpr std::array<std::uint16_t, 256> five_bits = quantised_values<5>();
constexpr std::array<std::uint16_t, 256> six_bits = quantised_values<6>();

// Where red, green and blue sit in one pixel of a layout.
struct channel_offsets {
    // Distance between pixels; a fourth byte is stepped over, never read.
    int pixel_bytes;
    int red;
    int green;
    int blue;
};

constexpr channel_offsets offsets_of(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::bgr: return {3, 2, 1, 0};
        case pixel_layout::rgb: return {3, 0, 1, 2};
        case pixel_layout::bgra: return {4, 2, 1, 0};
        case pixel_layout::rgba: return {4, 0, 1, 2};
        case pixel_layout::gray:
        case pixel_layout::index: break;
    }
    return {1, 0, 0, 0};  // grey: one byte for all three
}

template <bool green_6>
void quantise_row(const std::uint8_t* pixels, std::int64_t pixel_count, channel_offsets at,
                  std::uint8_t* destination) noexcept {
    constexpr int red_shift = green_6 ? 11 : 10;
    const std::uint16_t* five = five_bits.data();
    const std::uint16_t* green_values = green_6 ? six_bits.data() : five;
    for (std::int64_t i = 0; i < pixel_count; ++i) {
        const std::uint8_t* pixel = pixels + i * at.pixel_bytes;
        // Table values already fit their fields, so no masks are needed. With green_6, red 255,
        // green 128 and blue 0 become 31, 32 and 0, giving 0xFC00.
        const auto word =
            static_cast<std::uint16_t>(five[pixel[at.red]] << red_shift |
                                       green_values[pixel[at.green]] << 5 | five[pixel[at.blue]]);
        // Storing byte by byte fixes the order on any processor and needs no aligned destination.
        destination[2 * i] = static_cast<std::uint8_t>(word);
        destination[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
    }
}

}  // namespace

void pack_indices(const std::uint8_t* indices, std::int64_t pixel_count, int bits,
                  std::uint8_t* destination) noexcept {
    if (bits == 8) {
        // The two rows must not overlap here.
        std::memcpy(destination, indices, static_cast<std::size_t>(pixel_count));
        return;
    }
    const int per_byte = 8 / bits;
    const std::int64_t whole_bytes = pixel_count / per_byte;
    for (std::int64_t b = 0; b < whole_bytes; ++b) {
        const std::uint8_t* group = indices + b * per_byte;
        unsigned packed = 0;
        for (int k = 0; k < per_byte; ++k) {
            // Nothing is masked: an index wider than `bits` would corrupt the pixel to its left.
            packed = packed << bits | group[k];
        }
        destination[b] = static_cast<std::uint8_t>(packed);
    }
    const auto left = static_cast<int>(pixel_count - whole_bytes * per_byte);
    if (left > 0) {
        const std::uint8_t* group = indices + whole_bytes * per_byte;
        unsigned packed = 0;
        for (int k = 0; k < per_byte; ++k) {
            // Running all `per_byte` steps shifts the remaining pixels to the top, while the test
            // on `left` avoids reading past the row. At 2 bits, a single left-over index 3 becomes
            // 0xC0.
            packed = packed << bits | (k < left ? group[k] : 0U);
        }
        destination[whole_bytes] = static_cast<std::uint8_t>(packed);
    }
}

void quantise_16_bit_row(const std::uint8_t* pixels, std::int64_t pixel_count, pixel_layout layout,
                         bool green_6, std::uint8_t* destination) noexcept {
    const channel_offsets at = offsets_of(layout);
    if (green_6) {
        quantise_row<true>(pixels, pixel_count, at, destination);
    } else {
        quantise_row<false>(pixels, pixel_count, at, destination);
    }
}

}  // namespace tavbmp

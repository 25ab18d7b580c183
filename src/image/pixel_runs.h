// Runs of pixels written into a caller's row: runs of one colour, of two
// colours in turn (RLE4's runs), and of palette indices. A pixel is a word
// holding the layout's bytes (layout_word) of `pixel_bytes` bytes (1, 3 or
// 4). Each function writes the run's pixels and, where the caller says its
// row has room, may write on past them up to that room: a writer that paints
// a row from left to right, and paints or clears every pixel of it, then
// stores whole words and whole 16-byte blocks instead of a pixel's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavbmp {

// Pixel i of a run: a whole word where the room allows (a 3-byte pixel's
// fourth byte is the next pixel's first), else the pixel's own bytes.
template <int pixel_bytes>
inline void store_run_pixel(std::uint8_t* at, std::uint32_t word, bool room_for_word) noexcept {
    if constexpr (pixel_bytes == 3) {
        if (room_for_word) {
            std::memcpy(at, &word, sizeof word);
            return;
        }
    }
    std::memcpy(at, &word, pixel_bytes);
}

// The first 48 bytes of a run of one colour or of two in turn: 16 pixels of
// 3 bytes, 12 of 4 bytes, 48 of 1 byte, an even number of pixels in each
// layout. Copied whole after itself, it paints the run.
using run_pattern = std::array<std::uint8_t, 48>;

template <int pixel_bytes>
inline run_pattern make_run_pattern(std::uint32_t first, std::uint32_t second) noexcept {
    constexpr std::size_t pattern_pixels = std::tuple_size_v<run_pattern> / pixel_bytes;
    std::array<std::uint8_t, pattern_pixels * pixel_bytes + sizeof(std::uint32_t)> pixels;
    for (std::size_t i = 0; i < pattern_pixels; ++i) {
        store_run_pixel<pixel_bytes>(pixels.data() + pixel_bytes * i, i % 2 == 0 ? first : second,
                                     true);
    }
    run_pattern pattern;
    std::memcpy(pattern.data(), pixels.data(), pattern.size());
    return pattern;
}

// Paints `count` pixels (1 or more) of `pattern` at `destination`, which
// has `room` bytes up to the end of its row (at least the run's bytes):
// whole patterns where the row has room for the last one, else the run's
// bytes exactly.
template <int pixel_bytes>
inline void paint_pattern(std::uint8_t* destination, std::int64_t count, const run_pattern& pattern,
                          std::size_t room) noexcept {
    constexpr std::size_t step = std::tuple_size_v<run_pattern>;
    const auto bytes = static_cast<std::size_t>(count) * pixel_bytes;
    std::size_t at = 0;
    if (bytes + pattern.size() <= room) {
        do {
            std::memcpy(destination + at, pattern.data(), pattern.size());
            at += step;
        } while (at < bytes);
        return;
    }
    for (; at + pattern.size() <= bytes; at += step) {
        std::memcpy(destination + at, pattern.data(), pattern.size());
    }
    std::memcpy(destination + at, pattern.data(), bytes - at);
}

// `count` indices of `bits` bits (1, 2, 4 or 8), the leftmost pixel in the
// high bits of a byte, each through `colours`, at `destination`, which has
// `room` bytes up to the end of its row (at least the pixels' bytes). Reads
// only the bytes that hold those indices.
template <int pixel_bytes, int bits>
inline void place_indices(std::uint8_t* destination, const std::uint8_t* indices,
                          std::int64_t count, const std::uint32_t* colours,
                          std::size_t room) noexcept {
    constexpr int per_byte = 8 / bits;
    constexpr unsigned index_mask = (1U << bits) - 1;
    const auto index_at = [indices](std::int64_t i) {
        const unsigned shift = 8 - bits - static_cast<unsigned>(i % per_byte) * bits;
        return (indices[i / per_byte] >> shift) & index_mask;
    };
    if (count <= 0) {
        return;
    }
    // The last pixel as a whole word too, where the row has room for it.
    const bool last_whole = static_cast<std::size_t>(count) * pixel_bytes < room;
    std::int64_t i = 0;
    for (; i + 1 < count; ++i) {
        store_run_pixel<pixel_bytes>(destination + pixel_bytes * i, colours[index_at(i)], true);
    }
    store_run_pixel<pixel_bytes>(destination + pixel_bytes * i, colours[index_at(i)], last_whole);
}

}  // namespace tavbmp

// Palette expansion with the byte permutes of AVX-512 VBMI: 64 pixels per
// step, the palette's blue, green and red bytes held in registers. Included
// only by row_conversions.cpp, which uses it when the processor has the
// instructions and expands the pixels after the last whole group itself.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVBMP_AVX512_EXPANSION 1

#include <immintrin.h>

#include <array>
#include <cstddef>

namespace tavbmp::avx512 {

// The palette split by channel: blue, green and red of entry i at byte i.
using planar_palette = std::array<std::array<std::uint8_t, 256>, 3>;

inline bool available() noexcept {
    // Asked once; the answer cannot change while the process runs.
    static const bool answer = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return answer;
}

// Where each of the 192 output bytes of 64 pixels comes from: output byte j
// is channel j % 3 of pixel j / 3. For each 64-byte output block, the
// indices select from blue and green (a two-register permute, green at 64 +
// pixel) and from red (a one-register permute), and the mask marks the red bytes.
struct interleave_plan {
    std::array<std::array<std::uint8_t, 64>, 3> blue_green;
    std::array<std::array<std::uint8_t, 64>, 3> red;
    std::array<std::uint64_t, 3> red_bytes;
};

constexpr interleave_plan make_interleave_plan() {
    interleave_plan plan{};
    for (std::size_t block = 0; block < 3; ++block) {
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t j = 64 * block + i;
            const auto pixel = static_cast<std::uint8_t>(j / 3);
            const std::size_t channel = j % 3;
            plan.blue_green[block][i] = channel == 1 ? static_cast<std::uint8_t>(64 + pixel) : pixel;
            plan.red[block][i] = pixel;
            if (channel == 2) {
                plan.red_bytes[block] |= std::uint64_t{1} << i;
            }
        }
    }
    return plan;
}

inline constexpr interleave_plan interleave = make_interleave_plan();

#define TAVBMP_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A one-register byte permute. The zero-masking form with every byte kept:
// GCC 12 warns about the undefined register inside the plain form.
TAVBMP_AVX512_TARGET inline __m512i permute(__m512i indices, __m512i table) noexcept {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, indices, table);
}

TAVBMP_AVX512_TARGET inline void store_interleaved(__m512i blue, __m512i green, __m512i red,
                                                   std::uint8_t* destination) noexcept {
    for (std::size_t block = 0; block < 3; ++block) {
        const __m512i blue_green = _mm512_permutex2var_epi8(
            blue, _mm512_loadu_si512(interleave.blue_green[block].data()), green);
        const __m512i reds = permute(_mm512_loadu_si512(interleave.red[block].data()), red);
        _mm512_storeu_si512(destination + 64 * block,
                            _mm512_mask_blend_epi8(interleave.red_bytes[block], blue_green, reds));
    }
}

// Expands the pixels of every whole group of 64; returns how many that was.
// Reads only the index bytes of those pixels and writes exactly 3 bytes each.
TAVBMP_AVX512_TARGET inline std::int64_t expand_8_bit(const planar_palette& palette,
                                                      const std::uint8_t* source,
                                                      std::int64_t pixel_count,
                                                      std::uint8_t* destination) noexcept {
    // Each channel's 256 entries fill four registers; one two-register permute
    // looks up indices 0-127, another 128-255, and the top bit chooses.
    __m512i quarters[3][4];
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t q = 0; q < 4; ++q) {
            quarters[c][q] = _mm512_loadu_si512(palette[c].data() + 64 * q);
        }
    }
    std::int64_t done = 0;
    for (; done + 64 <= pixel_count; done += 64) {
        const __m512i indices = _mm512_loadu_si512(source + done);
        const __mmask64 upper_half = _mm512_movepi8_mask(indices);
        __m512i channel[3];
        for (std::size_t c = 0; c < 3; ++c) {
            const __m512i lower = _mm512_permutex2var_epi8(quarters[c][0], indices, quarters[c][1]);
            const __m512i upper = _mm512_permutex2var_epi8(quarters[c][2], indices, quarters[c][3]);
            channel[c] = _mm512_mask_blend_epi8(upper_half, lower, upper);
        }
        store_interleaved(channel[0], channel[1], channel[2], destination + 3 * done);
    }
    return done;
}

// The same for 4-bit indices, two to a byte, high nibble first: 32 source
// bytes give 64 pixels.
TAVBMP_AVX512_TARGET inline std::int64_t expand_4_bit(const planar_palette& palette,
                                                      const std::uint8_t* source,
                                                      std::int64_t pixel_count,
                                                      std::uint8_t* destination) noexcept {
    __m512i channel_table[3];
    for (std::size_t c = 0; c < 3; ++c) {
        channel_table[c] = _mm512_loadu_si512(palette[c].data());  // entries 0-15 are used
    }
    const __m512i low_nibble = _mm512_set1_epi16(0x0F);
    std::int64_t done = 0;
    for (; done + 64 <= pixel_count; done += 64) {
        // Byte b becomes the 16-bit word (b >> 4) | (b & 15) << 8: in memory,
        // the high nibble's index and then the low nibble's.
        const __m512i words = _mm512_cvtepu8_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + done / 2)));
        const __m512i indices = _mm512_or_si512(
            _mm512_srli_epi16(words, 4), _mm512_slli_epi16(_mm512_and_si512(words, low_nibble), 8));
        store_interleaved(permute(indices, channel_table[0]), permute(indices, channel_table[1]),
                          permute(indices, channel_table[2]), destination + 3 * done);
    }
    return done;
}

}  // namespace tavbmp::avx512

#endif

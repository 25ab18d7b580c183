// Palette expansion with the byte permutes of AVX-512 VBMI: 64 pixels per
// step, the palette's blue, green and red bytes held in registers, and a
// row's last pixels as one more step whose loads and stores are masked to
// them. Included only by row_conversions.cpp, which uses it when the
// processor has the instructions.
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

// Pixels expanded per step.
inline constexpr std::int64_t group_pixels = 64;

inline bool available() noexcept {
    // Asked for every image: a few loads once the runtime knows the processor.
    // A function-local static would be cheaper still, but the guard of its
    // first use takes a lock that, with the Windows threads of MinGW, resets
    // the thread's last-error code, which the readers must leave alone.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

// Where each of the 192 output bytes of 64 pixels comes from: output byte j
// is channel j % 3 of pixel j / 3. For each 64-byte block of output, the
// indices select from blue and green (a two-register permute, green at 64 +
// pixel) and from red (a one-register permute); the mask marks the red bytes.
struct interleave_plan {
    std::array<std::uint8_t, 192> blue_green;
    std::array<std::uint8_t, 192> red;
    std::array<std::uint64_t, 3> red_bytes;
};

constexpr interleave_plan make_interleave_plan() {
    interleave_plan plan{};
    std::uint8_t* blue_green = plan.blue_green.data();
    std::uint8_t* red = plan.red.data();
    std::uint64_t* red_bytes = plan.red_bytes.data();
    for (std::size_t j = 0; j < 192; ++j) {
        const auto pixel = static_cast<std::uint8_t>(j / 3);
        const std::size_t channel = j % 3;
        blue_green[j] = channel == 1 ? static_cast<std::uint8_t>(64 + pixel) : pixel;
        red[j] = pixel;
        if (channel == 2) {
            red_bytes[j / 64] |= std::uint64_t{1} << (j % 64);
        }
    }
    return plan;
}

inline constexpr interleave_plan interleave = make_interleave_plan();

#define TAVBMP_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// A one-register byte permute. The zero-masking form with every byte kept:
// GCC 12 warns about the undefined register inside the plain form.
TAVBMP_AVX512_TARGET inline __m512i permute(__m512i indices, __m512i table) noexcept {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, indices, table);
}

// The first `count` bits set (count from 0 to 64).
inline std::uint64_t low_bits(std::int64_t count) noexcept {
    return count >= 64 ? ~std::uint64_t{0} : count <= 0 ? 0 : (std::uint64_t{1} << count) - 1;
}

// Stores block `block` (of three) of 64 pixels' output, only its bytes
// below `byte_count`, counted from the group's first output byte.
TAVBMP_AVX512_TARGET inline void store_block(std::size_t block, __m512i blue, __m512i green,
                                             __m512i red, std::uint8_t* destination,
                                             std::int64_t byte_count) noexcept {
    const std::size_t first = 64 * block;
    const __m512i blue_green = _mm512_permutex2var_epi8(
        blue, _mm512_loadu_si512(interleave.blue_green.data() + first), green);
    const __m512i reds = permute(_mm512_loadu_si512(interleave.red.data() + first), red);
    const std::uint64_t* red_bytes = interleave.red_bytes.data();
    const __m512i bytes = _mm512_mask_blend_epi8(red_bytes[block], blue_green, reds);
    const std::int64_t left = byte_count - static_cast<std::int64_t>(first);
    if (left >= 64) {
        _mm512_storeu_si512(destination + first, bytes);
    } else if (left > 0) {
        _mm512_mask_storeu_epi8(destination + first, low_bits(left), bytes);
    }
}

// `pixels` (up to 64) pixels' blue, green and red bytes as blue-green-red
// triples: exactly 3 * pixels bytes.
TAVBMP_AVX512_TARGET inline void store_interleaved(__m512i blue, __m512i green, __m512i red,
                                                   std::uint8_t* destination,
                                                   std::int64_t pixels) noexcept {
    store_block(0, blue, green, red, destination, 3 * pixels);
    store_block(1, blue, green, red, destination, 3 * pixels);
    store_block(2, blue, green, red, destination, 3 * pixels);
}

// One channel's 256 entries fill four registers; one two-register permute
// looks up indices 0-127, another 128-255, and the index's top bit chooses.
struct channel_registers {
    __m512i quarter[4];
};

TAVBMP_AVX512_TARGET inline channel_registers load_channel(const std::uint8_t* entries) noexcept {
    return {{_mm512_loadu_si512(entries), _mm512_loadu_si512(entries + 64),
             _mm512_loadu_si512(entries + 128), _mm512_loadu_si512(entries + 192)}};
}

TAVBMP_AVX512_TARGET inline __m512i look_up(const channel_registers& channel, __m512i indices,
                                            __mmask64 upper_half) noexcept {
    const __m512i lower = _mm512_permutex2var_epi8(channel.quarter[0], indices, channel.quarter[1]);
    const __m512i upper = _mm512_permutex2var_epi8(channel.quarter[2], indices, channel.quarter[3]);
    return _mm512_mask_blend_epi8(upper_half, lower, upper);
}

// Splits 256 palette entries (blue, green, red, reserved: four bytes each)
// by channel, 16 entries per step.
TAVBMP_AVX512_TARGET inline void split_channels(const std::uint8_t* entries,
                                                planar_palette& planar) noexcept {
    // Zero-masking forms with every lane kept, as in permute().
    constexpr __mmask16 all_lanes = 0xFFFF;
    for (std::size_t i = 0; i < 256; i += 16) {
        const __m512i words = _mm512_loadu_si512(entries + 4 * i);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const __m512i shifted =
                _mm512_maskz_srli_epi32(all_lanes, words, static_cast<unsigned>(8 * channel));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planar[channel].data() + i),
                             _mm512_maskz_cvtepi32_epi8(all_lanes, shifted));
        }
    }
}

// Expands the indices of one step (`pixels`, up to 64) through the channel
// registers; a step of fewer than 64 loads only its index bytes and stores
// only its pixels.
TAVBMP_AVX512_TARGET inline void expand_8_bit_step(const channel_registers& blue,
                                                   const channel_registers& green,
                                                   const channel_registers& red, __m512i indices,
                                                   std::uint8_t* destination,
                                                   std::int64_t pixels) noexcept {
    const __mmask64 upper_half = _mm512_movepi8_mask(indices);
    store_interleaved(look_up(blue, indices, upper_half), look_up(green, indices, upper_half),
                      look_up(red, indices, upper_half), destination, pixels);
}

// Expands the pixels of each of `row_count` rows, 64 at a time; the last step
// of a row, when shorter, loads only its index bytes and stores only its
// pixels, so exactly 3 bytes per pixel are written and nothing after the row
// is read. The palette stays in registers across the rows: narrow rows are
// one step.
TAVBMP_AVX512_TARGET inline void expand_8_bit_rows(
    const planar_palette& palette, const std::uint8_t* source, std::ptrdiff_t source_stride,
    std::uint8_t* destination, std::ptrdiff_t destination_stride, std::int64_t pixel_count,
    std::int32_t row_count) noexcept {
    const channel_registers blue = load_channel(palette[0].data());
    const channel_registers green = load_channel(palette[1].data());
    const channel_registers red = load_channel(palette[2].data());
    const std::int64_t whole = pixel_count / group_pixels * group_pixels;
    const std::int64_t rest = pixel_count - whole;
    for (std::int32_t r = 0; r < row_count; ++r) {
        const std::uint8_t* indices = source + r * source_stride;
        std::uint8_t* pixels = destination + r * destination_stride;
        for (std::int64_t done = 0; done < whole; done += group_pixels) {
            expand_8_bit_step(blue, green, red, _mm512_loadu_si512(indices + done),
                              pixels + 3 * done, group_pixels);
        }
        if (rest > 0) {
            expand_8_bit_step(blue, green, red,
                              _mm512_maskz_loadu_epi8(low_bits(rest), indices + whole),
                              pixels + 3 * whole, rest);
        }
    }
}

// 32 source bytes of 4-bit indices, high nibble first, as 64 byte indices:
// byte b becomes the 16-bit word (b >> 4) | (b & 15) << 8, in memory the
// high nibble's index and then the low nibble's.
TAVBMP_AVX512_TARGET inline __m512i unpack_nibbles(__m256i bytes) noexcept {
    const __m512i words = _mm512_cvtepu8_epi16(bytes);
    const __m512i low_nibble = _mm512_set1_epi16(0x0F);
    return _mm512_or_si512(_mm512_srli_epi16(words, 4),
                           _mm512_slli_epi16(_mm512_and_si512(words, low_nibble), 8));
}

// The same for 4-bit indices, two to a byte: 32 source bytes give 64 pixels.
TAVBMP_AVX512_TARGET inline void expand_4_bit_rows(
    const planar_palette& palette, const std::uint8_t* source, std::ptrdiff_t source_stride,
    std::uint8_t* destination, std::ptrdiff_t destination_stride, std::int64_t pixel_count,
    std::int32_t row_count) noexcept {
    // Entries 0-15 of each channel are used.
    const __m512i blue = _mm512_loadu_si512(palette[0].data());
    const __m512i green = _mm512_loadu_si512(palette[1].data());
    const __m512i red = _mm512_loadu_si512(palette[2].data());
    const std::int64_t whole = pixel_count / group_pixels * group_pixels;
    const std::int64_t rest = pixel_count - whole;
    // The last step's source bytes: an odd pixel count takes the high nibble of one more.
    const auto rest_bytes = static_cast<__mmask32>(low_bits((rest + 1) / 2));
    for (std::int32_t r = 0; r < row_count; ++r) {
        const std::uint8_t* indices = source + r * source_stride;
        std::uint8_t* pixels = destination + r * destination_stride;
        for (std::int64_t done = 0; done < whole; done += group_pixels) {
            const __m512i step = unpack_nibbles(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + done / 2)));
            store_interleaved(permute(step, blue), permute(step, green), permute(step, red),
                              pixels + 3 * done, group_pixels);
        }
        if (rest > 0) {
            const __m512i step =
                unpack_nibbles(_mm256_maskz_loadu_epi8(rest_bytes, indices + whole / 2));
            store_interleaved(permute(step, blue), permute(step, green), permute(step, red),
                              pixels + 3 * whole, rest);
        }
    }
}

}  // namespace tavbmp::avx512

#endif

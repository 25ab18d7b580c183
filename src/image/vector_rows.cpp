#include "image/vector_rows.h"

#if defined(TAVBMP_VECTOR_ROWS)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace tavbmp::vector_rows {

namespace {

#define TAVBMP_SSSE3_TARGET __attribute__((target("ssse3")))

// Every loop takes 16 pixels a step: 48 bytes of 3-byte pixels, 64 of 4-byte
// ones, 32 of 16-bit ones, whole 16-byte registers each.
constexpr std::int64_t step_pixels = 16;

// The byte shuffle that gathers one 16-byte register of output from one
// 16-byte register of input: for each output byte, the input byte's index,
// or 0x80 (a zero byte) where that output byte comes from another register.
using shuffle_control = std::array<std::uint8_t, 16>;
constexpr std::uint8_t from_elsewhere = 0x80;

// The controls of a step whose output is three registers gathered from
// three input registers: control[output register][input register].
using gather_controls = std::array<std::array<shuffle_control, 3>, 3>;

// 16 pixels of 3 bytes, each pixel's first and third bytes swapped: output
// byte j (of 48) is input byte 3 * (j / 3) + 2 - j % 3.
constexpr gather_controls make_swap_3_controls() {
    gather_controls controls{};
    for (std::size_t j = 0; j < 48; ++j) {
        const std::size_t from = 3 * (j / 3) + 2 - j % 3;
        for (std::size_t input = 0; input < 3; ++input) {
            controls[j / 16][input][j % 16] =
                from / 16 == input ? static_cast<std::uint8_t>(from % 16) : from_elsewhere;
        }
    }
    return controls;
}

// 16 pixels of 3 bytes from three registers of 16 bytes each, one a channel:
// output byte j (of 48) is byte j / 3 of channel register j % 3.
constexpr gather_controls make_interleave_controls() {
    gather_controls controls{};
    for (std::size_t j = 0; j < 48; ++j) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            controls[j / 16][channel][j % 16] =
                j % 3 == channel ? static_cast<std::uint8_t>(j / 3) : from_elsewhere;
        }
    }
    return controls;
}

// 16 pixels of 3 bytes into 4 bytes, the fourth left 0 (alpha is added
// after), the first and third bytes swapped with `swap`: output byte j (of
// 64) is input byte 3 * (j / 4) + j % 4, or 2 - j % 4 swapped.
// control[output register][input register]; each output register takes
// from at most two inputs, (k * 3) / 4 and (k * 3 + 2) / 4 for register k.
using widen_controls = std::array<std::array<shuffle_control, 3>, 4>;

constexpr widen_controls make_widen_controls(bool swap) {
    widen_controls controls{};
    for (auto& output : controls) {
        for (auto& input : output) {
            input.fill(from_elsewhere);
        }
    }
    for (std::size_t j = 0; j < 64; ++j) {
        const std::size_t channel = j % 4;
        if (channel == 3) {
            continue;
        }
        const std::size_t from = 3 * (j / 4) + (swap ? 2 - channel : channel);
        controls[j / 16][from / 16][j % 16] = static_cast<std::uint8_t>(from % 16);
    }
    return controls;
}

constexpr gather_controls swap_3_controls = make_swap_3_controls();
constexpr widen_controls widen_controls_kept = make_widen_controls(false);
constexpr widen_controls widen_controls_swapped = make_widen_controls(true);
constexpr gather_controls interleave_controls = make_interleave_controls();

// Each 4-byte pixel's first and third bytes swapped.
constexpr shuffle_control swap_4_control = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};

TAVBMP_SSSE3_TARGET inline __m128i shuffle(__m128i input, const shuffle_control& control) noexcept {
    return _mm_shuffle_epi8(input,
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(control.data())));
}

TAVBMP_SSSE3_TARGET inline __m128i load(const std::uint8_t* at) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A store of 16 bytes: through the caches anywhere, or past them on 16 bytes.
template <output_stores stores>
TAVBMP_SSSE3_TARGET inline void store(std::uint8_t* at, __m128i value) noexcept {
    if constexpr (stores == output_stores::streamed) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(at), value);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
    }
}

// Three output registers gathered from three input registers and stored
// (written out: the compiler kept a loop over them).
TAVBMP_SSSE3_TARGET inline __m128i gather(const std::array<shuffle_control, 3>& controls,
                                          __m128i first, __m128i second, __m128i third) noexcept {
    return _mm_or_si128(_mm_or_si128(shuffle(first, controls[0]), shuffle(second, controls[1])),
                        shuffle(third, controls[2]));
}

template <output_stores stores>
TAVBMP_SSSE3_TARGET inline void gather_3(const gather_controls& controls, __m128i first,
                                         __m128i second, __m128i third,
                                         std::uint8_t* destination) noexcept {
    store<stores>(destination, gather(controls[0], first, second, third));
    store<stores>(destination + 16, gather(controls[1], first, second, third));
    store<stores>(destination + 32, gather(controls[2], first, second, third));
}

// The conversions, each a step of 16 pixels from `source` to `destination`
// with either kind of store. A step stores no byte before it has read the
// input bytes at that place and after it, so a row converted in place
// stays right.

struct swap_3 {
    template <output_stores stores>
    TAVBMP_SSSE3_TARGET static void step(const std::uint8_t* source,
                                         std::uint8_t* destination) noexcept {
        gather_3<stores>(swap_3_controls, load(source), load(source + 16), load(source + 32),
                         destination);
    }
};

template <bool swap>
struct widen_3 {
    template <output_stores stores>
    TAVBMP_SSSE3_TARGET static void step(const std::uint8_t* source,
                                         std::uint8_t* destination) noexcept {
        const widen_controls& controls = swap ? widen_controls_swapped : widen_controls_kept;
        const __m128i first = load(source);
        const __m128i second = load(source + 16);
        const __m128i third = load(source + 32);
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
        store<stores>(destination, _mm_or_si128(shuffle(first, controls[0][0]), alpha));
        store<stores>(destination + 16, _mm_or_si128(_mm_or_si128(shuffle(first, controls[1][0]),
                                                                  shuffle(second, controls[1][1])),
                                                     alpha));
        store<stores>(destination + 32, _mm_or_si128(_mm_or_si128(shuffle(second, controls[2][1]),
                                                                  shuffle(third, controls[2][2])),
                                                     alpha));
        store<stores>(destination + 48, _mm_or_si128(shuffle(third, controls[3][2]), alpha));
    }
};

template <bool opaque>
struct swap_4 {
    template <output_stores stores>
    TAVBMP_SSSE3_TARGET static void step(const std::uint8_t* source,
                                         std::uint8_t* destination) noexcept {
        const __m128i alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xFF000000) : 0);
        for (int k = 0; k < 4; ++k) {
            store<stores>(destination + 16 * k,
                          _mm_or_si128(shuffle(load(source + 16 * k), swap_4_control), alpha));
        }
    }
};

struct opaque_4 {
    template <output_stores stores>
    TAVBMP_SSSE3_TARGET static void step(const std::uint8_t* source,
                                         std::uint8_t* destination) noexcept {
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
        for (int k = 0; k < 4; ++k) {
            store<stores>(destination + 16 * k, _mm_or_si128(load(source + 16 * k), alpha));
        }
    }
};

// A field's value v scaled to 0..255, round(v * 255 / (2^bits - 1)), from v
// shifted up in its 16-bit lane with one high multiply: ((v << 10) + 45) *
// 527 >> 16 for 5 bits and ((v << 5) + 4) * 8289 >> 16 for 6 bits give the
// rounded value for every v (the sums fit 16 bits, and they are ORs, as the
// low bits of v shifted up are 0). A multiplier and a shift back, which the
// compiler turns into several shifts and adds, took more.
TAVBMP_SSSE3_TARGET inline __m128i scale_5_bit_at_10(__m128i shifted) noexcept {
    return _mm_mulhi_epu16(_mm_or_si128(shifted, _mm_set1_epi16(45)), _mm_set1_epi16(527));
}

TAVBMP_SSSE3_TARGET inline __m128i scale_6_bit_at_5(__m128i shifted) noexcept {
    return _mm_mulhi_epu16(_mm_or_si128(shifted, _mm_set1_epi16(4)), _mm_set1_epi16(8289));
}

// The red, green and blue bytes of 8 16-bit pixels, one pixel a 16-bit lane.
struct channels_16 {
    __m128i red;
    __m128i green;
    __m128i blue;
};

template <bool green_6>
TAVBMP_SSSE3_TARGET inline channels_16 split_16_bit(__m128i pixels) noexcept {
    const __m128i at_10 = _mm_set1_epi16(0x7C00);
    const __m128i blue = scale_5_bit_at_10(_mm_and_si128(_mm_slli_epi16(pixels, 10), at_10));
    if constexpr (green_6) {
        return {scale_5_bit_at_10(_mm_and_si128(_mm_srli_epi16(pixels, 1), at_10)),
                scale_6_bit_at_5(_mm_and_si128(pixels, _mm_set1_epi16(0x07E0))), blue};
    } else {
        return {scale_5_bit_at_10(_mm_and_si128(pixels, at_10)),
                scale_5_bit_at_10(_mm_and_si128(_mm_slli_epi16(pixels, 5), at_10)), blue};
    }
}

template <pixel_layout layout, bool green_6>
struct expand_16 {
    template <output_stores stores>
    TAVBMP_SSSE3_TARGET static void step(const std::uint8_t* source,
                                         std::uint8_t* destination) noexcept {
        const channels_16 low = split_16_bit<green_6>(load(source));
        const channels_16 high = split_16_bit<green_6>(load(source + 16));
        // One byte a pixel, 16 pixels a register.
        const __m128i red = _mm_packus_epi16(low.red, high.red);
        const __m128i green = _mm_packus_epi16(low.green, high.green);
        const __m128i blue = _mm_packus_epi16(low.blue, high.blue);
        constexpr bool rgb_order = layout_is_rgb_order(layout);
        const __m128i first = rgb_order ? red : blue;
        const __m128i third = rgb_order ? blue : red;
        if constexpr (layout_pixel_bytes(layout) == 3) {
            gather_3<stores>(interleave_controls, first, green, third, destination);
        } else {
            const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
            const __m128i pairs_low = _mm_unpacklo_epi8(first, green);
            const __m128i pairs_high = _mm_unpackhi_epi8(first, green);
            const __m128i ends_low = _mm_unpacklo_epi8(third, alpha);
            const __m128i ends_high = _mm_unpackhi_epi8(third, alpha);
            store<stores>(destination, _mm_unpacklo_epi16(pairs_low, ends_low));
            store<stores>(destination + 16, _mm_unpackhi_epi16(pairs_low, ends_low));
            store<stores>(destination + 32, _mm_unpacklo_epi16(pairs_high, ends_high));
            store<stores>(destination + 48, _mm_unpackhi_epi16(pairs_high, ends_high));
        }
    }
};

// A row through the caches: whole steps, then the last pixels (fewer than a
// step) copied into a buffer on the stack, converted there as one more
// step, and copied out, so that nothing past the row's pixels is read or
// written.
template <int source_bytes, int destination_bytes, class conversion>
TAVBMP_SSSE3_TARGET inline void convert_row(const std::uint8_t* source, std::int64_t pixel_count,
                                            std::uint8_t* destination) noexcept {
    std::int64_t i = 0;
    for (; i + step_pixels <= pixel_count; i += step_pixels) {
        conversion::template step<output_stores::cached>(source + source_bytes * i,
                                                         destination + destination_bytes * i);
    }
    const std::int64_t left = pixel_count - i;
    if (left <= 0) {
        return;
    }
    std::array<std::uint8_t, source_bytes * step_pixels> input{};
    std::array<std::uint8_t, destination_bytes * step_pixels> output;
    std::memcpy(input.data(), source + source_bytes * i,
                static_cast<std::size_t>(source_bytes * left));
    conversion::template step<output_stores::cached>(input.data(), output.data());
    std::memcpy(destination + destination_bytes * i, output.data(),
                static_cast<std::size_t>(destination_bytes * left));
}

// A row past the caches. Those stores must start on 16 bytes: the pixels
// before the first whose output does (fewer than a step; with 4-byte pixels
// off a 4-byte boundary, all of them) and the last few go as in
// convert_row; a step's 48 or 64 bytes keep the next step on 16 bytes.
template <int source_bytes, int destination_bytes, class conversion>
TAVBMP_SSSE3_TARGET inline void stream_row(const std::uint8_t* source, std::int64_t pixel_count,
                                           std::uint8_t* destination) noexcept {
    const auto offset = reinterpret_cast<std::uintptr_t>(destination) % 16;
    std::int64_t head = 0;
    while (head < step_pixels &&
           (offset + static_cast<std::uintptr_t>(head * destination_bytes)) % 16 != 0) {
        ++head;
    }
    if (head == step_pixels) {
        convert_row<source_bytes, destination_bytes, conversion>(source, pixel_count, destination);
        return;
    }
    head = std::min(head, pixel_count);
    convert_row<source_bytes, destination_bytes, conversion>(source, head, destination);
    std::int64_t i = head;
    for (; i + step_pixels <= pixel_count; i += step_pixels) {
        conversion::template step<output_stores::streamed>(source + source_bytes * i,
                                                           destination + destination_bytes * i);
    }
    convert_row<source_bytes, destination_bytes, conversion>(
        source + source_bytes * i, pixel_count - i, destination + destination_bytes * i);
    _mm_sfence();
}

template <int source_bytes, int destination_bytes, class conversion>
TAVBMP_SSSE3_TARGET void convert_row_to(const std::uint8_t* source, std::int64_t pixel_count,
                                        std::uint8_t* destination, output_stores stores) noexcept {
    if (stores == output_stores::streamed) {
        stream_row<source_bytes, destination_bytes, conversion>(source, pixel_count, destination);
    } else {
        convert_row<source_bytes, destination_bytes, conversion>(source, pixel_count, destination);
    }
}

template <bool green_6>
TAVBMP_SSSE3_TARGET void expand_16_bit_row_as(const std::uint8_t* source, std::int64_t pixel_count,
                                              std::uint8_t* destination, pixel_layout layout,
                                              output_stores stores) noexcept {
    switch (layout) {
        case pixel_layout::bgr:
            convert_row_to<2, 3, expand_16<pixel_layout::bgr, green_6>>(source, pixel_count,
                                                                        destination, stores);
            break;
        case pixel_layout::rgb:
            convert_row_to<2, 3, expand_16<pixel_layout::rgb, green_6>>(source, pixel_count,
                                                                        destination, stores);
            break;
        case pixel_layout::bgra:
            convert_row_to<2, 4, expand_16<pixel_layout::bgra, green_6>>(source, pixel_count,
                                                                         destination, stores);
            break;
        case pixel_layout::rgba:
            convert_row_to<2, 4, expand_16<pixel_layout::rgba, green_6>>(source, pixel_count,
                                                                         destination, stores);
            break;
        case pixel_layout::gray:  // not offered: its luma stays with the plain loops
        case pixel_layout::index: break;
    }
}

}  // namespace

// The entries below are compiled for any processor and call the loops above,
// which are not inlined into them: a call a row.

bool available() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

void swap_3_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                     std::uint8_t* destination, output_stores stores) noexcept {
    convert_row_to<3, 3, swap_3>(source, pixel_count, destination, stores);
}

void widen_3_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                      std::uint8_t* destination, bool swap, output_stores stores) noexcept {
    if (swap) {
        convert_row_to<3, 4, widen_3<true>>(source, pixel_count, destination, stores);
    } else {
        convert_row_to<3, 4, widen_3<false>>(source, pixel_count, destination, stores);
    }
}

void swap_4_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                     std::uint8_t* destination, bool opaque, output_stores stores) noexcept {
    if (opaque) {
        convert_row_to<4, 4, swap_4<true>>(source, pixel_count, destination, stores);
    } else {
        convert_row_to<4, 4, swap_4<false>>(source, pixel_count, destination, stores);
    }
}

void opaque_4_byte_row(const std::uint8_t* source, std::int64_t pixel_count,
                       std::uint8_t* destination, output_stores stores) noexcept {
    convert_row_to<4, 4, opaque_4>(source, pixel_count, destination, stores);
}

void expand_16_bit_row(const std::uint8_t* source, std::int64_t pixel_count,
                       std::uint8_t* destination, pixel_layout layout, bool green_6,
                       output_stores stores) noexcept {
    if (green_6) {
        expand_16_bit_row_as<true>(source, pixel_count, destination, layout, stores);
    } else {
        expand_16_bit_row_as<false>(source, pixel_count, destination, layout, stores);
    }
}

}  // namespace tavbmp::vector_rows

#endif

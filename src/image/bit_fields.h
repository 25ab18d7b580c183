// Pixels of 16 or 32 bits whose channels sit in bit fields: where each field
// lies, whether a set of masks can be decoded, and how a field's value
// becomes an 8-bit channel.
#pragma once

#include <bit>
#include <cstdint>

namespace tavbmp {

struct channel_masks {
    std::uint32_t red;
    std::uint32_t green;
    std::uint32_t blue;
    std::uint32_t alpha;  // 0: no alpha, every pixel opaque
};

// The masks of 16-bit files without masks of their own (5-5-5) and of 32-bit
// ones (8-8-8, the fourth byte unused).
inline constexpr channel_masks masks_of_16_bit_rgb{0x7C00, 0x03E0, 0x001F, 0};
inline constexpr channel_masks masks_of_32_bit_rgb{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// Where one channel lies in the pixel: `bits` bits from bit `shift` up; a
// field of 0 bits gives the value 0.
struct bit_field {
    int shift;
    int bits;
};

constexpr bit_field field_of(std::uint32_t mask) noexcept {
    if (mask == 0) {
        return {0, 0};
    }
    return {std::countr_zero(mask), std::popcount(mask)};
}

// Masks each of one run of bits (or none), that share no bit and lie within
// the pixel's `bits_per_pixel` bits.
constexpr bool masks_usable(const channel_masks& masks, int bits_per_pixel) noexcept {
    const std::uint32_t all[] = {masks.red, masks.green, masks.blue, masks.alpha};
    const std::uint32_t pixel_bits =
        bits_per_pixel >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits_per_pixel) - 1;
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : all) {
        const bit_field field = field_of(mask);
        // One run: shifted down, the mask is all ones.
        const std::uint32_t run = mask >> field.shift;
        if ((run & (run + 1)) != 0 || (mask & ~pixel_bits) != 0 || (mask & seen) != 0) {
            return false;
        }
        seen |= mask;
    }
    return true;
}

// A field value of `bits` bits scaled to 0..255: round(value * 255 / (2^bits - 1)).
// No value falls half-way: 2 * 255 * value is even, (2k + 1) * (2^bits - 1) odd.
constexpr std::uint8_t scale_field(std::uint32_t value, int bits) noexcept {
    if (bits == 0) {
        return 0;
    }
    const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((2 * 255 * std::uint64_t{value} + largest) / (2 * largest));
}

}  // namespace tavbmp

/*
 * Checks `scale_field` against a separate formula and `masks_usable` against a table of masks with
 * their answers. Fields of up to 16 bits are tried at every value; wider ones have up to 2^32
 * values, so they are sampled. The scaling loops use ASSERT and stop at the first mismatch, while
 * the mask table uses EXPECT and reports every case that fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "image/bit_fields.h"

namespace tavbmp {
namespace {

// round(value * 255 / (2^bits - 1)), worked out in floating point: another
// way to the same numbers.
std::uint8_t rounded(std::uint64_t value, int bits) {
    const long double largest = std::ldexp(1.0L, bits) - 1;
    // For 5 bits, 8 gives 8 * 255 / 31 = 65.8, so 66. `bits` must be at least 1, as 0 would divide
    // by zero; the zero-width field is therefore compared with a plain 0.
    return static_cast<std::uint8_t>(std::lround(static_cast<long double>(value) * 255 / largest));
}

TEST(ScaleField, RoundsEveryValueOfFieldsUpTo16Bits) {
    for (int bits = 1; bits <= 16; ++bits) {
        for (std::uint32_t value = 0; value < (std::uint32_t{1} << bits); ++value) {
            ASSERT_EQ(scale_field(value, bits), rounded(value, bits)) << bits << " bits, " << value;
        }
    }
}

TEST(ScaleField, RoundsWideFieldsAtTheirEndsAndBetween) {
    for (int bits = 17; bits <= 32; ++bits) {
        const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
        for (std::uint64_t value : {std::uint64_t{0}, std::uint64_t{1}, largest / 2,
                                    largest / 2 + 1, largest / 255, largest - 1, largest}) {
            ASSERT_EQ(scale_field(static_cast<std::uint32_t>(value), bits), rounded(value, bits))
                << bits << " bits, " << value;
        }
        // Just under a thousand even steps per width. The 64-bit counter can pass 2^32 - 1 and end
        // the loop, where a 32-bit one would wrap round.
        for (std::uint64_t value = 0; value <= largest; value += largest / 997 + 1) {
            ASSERT_EQ(scale_field(static_cast<std::uint32_t>(value), bits), rounded(value, bits))
                << bits << " bits, " << value;
        }
    }
    EXPECT_EQ(scale_field(0, 0), 0);
}

TEST(MasksUsable, OneRunEachNoSharedBitWithinThePixel) {
    struct mask_case {
        const char* name;
        channel_masks masks;
        int bits_per_pixel;
        bool usable;
    };
    // A mask of 0 is an absent field and is allowed. The overlapping colours share one bit,
    // 0x0800, and red past 16 bits reaches bit 16, one too high for its pixel.
    const mask_case cases[] = {
        {"5-5-5", {0x7C00, 0x03E0, 0x001F, 0}, 16, true},
        {"5-6-5", {0xF800, 0x07E0, 0x001F, 0}, 16, true},
        {"1-5-5-5", {0x7C00, 0x03E0, 0x001F, 0x8000}, 16, true},
        {"8-8-8-8", {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 32, true},
        {"10-10-10-2", {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 32, true},
        {"one field of all 32 bits", {0xFFFFFFFF, 0, 0, 0}, 32, true},
        {"one field of all 16 bits", {0, 0xFFFF, 0, 0}, 16, true},
        {"every mask 0", {0, 0, 0, 0}, 16, true},
        {"overlapping colours", {0xF800, 0x0FE0, 0x001F, 0}, 16, false},
        {"alpha over red", {0x00FF0000, 0x0000FF00, 0x000000FF, 0x80FF0000}, 32, false},
        {"a mask in two runs", {0xF800, 0x07E0, 0x0015, 0}, 16, false},
        {"an alpha mask in two runs", {0x7C00, 0x03E0, 0x001F, 0x8001}, 32, false},
        {"red past 16 bits", {0x1F800, 0x07E0, 0x001F, 0}, 16, false},
        {"alpha past 16 bits", {0x7C00, 0x03E0, 0x001F, 0x18000}, 16, false},
        {"the top bit of 32", {0x80000000, 0, 0, 0}, 32, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(masks_usable(c.masks, c.bits_per_pixel), c.usable) << c.name;
    }
}

}  // namespace
}  // namespace tavbmp

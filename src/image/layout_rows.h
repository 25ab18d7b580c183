// Rows of a file's pixels converted into a caller's layout. A conversion is
// chosen once per image, from what the file's rows hold and the layout the
// caller asked for; each row is then one call of `convert`. Every conversion
// writes exactly pixel_count pixels and reads only the bytes of those pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/bit_fields.h"
#include "image/palette.h"
#include "image/pixel_layout.h"
#include "image/row_conversions.h"

namespace tavbmp {

// What a file row holds, as far as the conversion cares.
enum class file_pixels {
    indices,    // 1, 2, 4 or 8 bits, the leftmost pixel in the high bits of a byte
    bgr_24,     // blue, green, red
    fields_16,  // 16-bit little-endian words of bit fields
    fields_32,  // 32-bit little-endian words of bit fields
};

struct layout_conversion;

using row_conversion = void (*)(const layout_conversion& conversion, const std::uint8_t* source,
                                std::int64_t pixel_count, std::uint8_t* destination);

struct layout_conversion {
    pixel_layout layout;
    int pixel_bytes;
    file_pixels source;
    int bits_per_index;
    // Palette entries as pixels of the layout (layout_word), opaque; entries
    // the file does not supply are black.
    std::array<std::uint32_t, palette_capacity> colours;
    // Indices of 4 or 8 bits into BGR or RGB go through the loader's palette
    // expansion, with red and blue swapped in its palette for RGB.
    bool bgr_expansion;
    expansion_table expansion;
    // Bit fields: where each channel lies and, for fields of up to 8 bits,
    // each value already scaled to 0..255.
    channel_masks masks;
    bit_field red, green, blue, alpha;
    std::array<std::array<std::uint8_t, 256>, 4> scaled;  // red, green, blue, alpha
    row_conversion convert;
};

// Indices through `palette` (its first entries_supplied entries as the file
// gives them, the rest black).
void prepare_index_conversion(layout_conversion& conversion, pixel_layout layout,
                              int bits_per_index, const palette_table& palette) noexcept;

// 24-bit blue, green, red pixels.
void prepare_bgr_conversion(layout_conversion& conversion, pixel_layout layout) noexcept;

// 16- or 32-bit pixels of bit fields (masks_usable must hold): a channel
// whose mask is 0 is 0, and a missing alpha mask makes every pixel opaque.
void prepare_field_conversion(layout_conversion& conversion, pixel_layout layout,
                              int bits_per_pixel, const channel_masks& masks) noexcept;

// True when the file's 32-bit pixels are already the BGRA layout's bytes:
// 8-bit fields in the order blue, green, red, alpha, with an alpha mask.
bool fields_are_bgra(const channel_masks& masks) noexcept;

// The saver's conversion: `pixel_count` pixels of 3 or 4 bytes with their
// first and third bytes swapped (RGB to BGR, RGBA to BGRA), the others kept.
void swap_red_and_blue(const std::uint8_t* source, std::int64_t pixel_count, int pixel_bytes,
                       std::uint8_t* destination) noexcept;

}  // namespace tavbmp

#include "image/row_conversions.h"

namespace tavbmp {

void invert_mono_row(const std::uint8_t* source, std::int32_t bit_count,
                     std::uint8_t* destination) noexcept {
    const std::int64_t byte_count = (static_cast<std::int64_t>(bit_count) + 7) / 8;
    for (std::int64_t k = 0; k < byte_count; ++k) {
        destination[k] = static_cast<std::uint8_t>(~source[k]);
    }
}

namespace {

void put_entry(const palette_entry& entry, std::uint8_t* pixel) noexcept {
    pixel[0] = entry.blue;
    pixel[1] = entry.green;
    pixel[2] = entry.red;
}

}  // namespace

void expand_index_row(const palette_table& palette, int bits_per_index,
                      const std::uint8_t* source, std::int32_t pixel_count,
                      std::uint8_t* destination) noexcept {
    if (bits_per_index == 4) {
        for (std::int32_t i = 0; i < pixel_count; ++i) {
            const std::uint8_t pair = source[i / 2];
            const int index = (i % 2 == 0) ? (pair >> 4) : (pair & 0x0F);
            put_entry(palette[index], destination + 3 * static_cast<std::int64_t>(i));
        }
        return;
    }
    for (std::int32_t i = 0; i < pixel_count; ++i) {
        put_entry(palette[source[i]], destination + 3 * static_cast<std::int64_t>(i));
    }
}

}  // namespace tavbmp

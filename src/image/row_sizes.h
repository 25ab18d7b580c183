// Row sizes in bytes, in the file and in the caller's buffers. Widths are
// taken as 64-bit so that no product overflows; callers check that the result
// fits the 32-bit sizes the format and the API use.
#pragma once

#include <cstdint>
#include <limits>

namespace tavbmp {

// Bytes of one padded row in the file, for depths 1, 4, 8 and 24.
constexpr std::int64_t file_row_bytes(int depth, std::int64_t width) noexcept {
    switch (depth) {
        case 1: return 4 * (((width + 7) / 8 + 3) / 4);
        case 4: return 4 * (((width + 1) / 2 + 3) / 4);
        case 8: return 4 * ((width + 3) / 4);
        default: return 4 * ((3 * width + 3) / 4);
    }
}

// Bytes between row starts in the buffer read_BMP_file fills: packed mono
// rows for depth 1, padded BGR rows otherwise.
constexpr std::int64_t loaded_row_bytes(int depth, std::int64_t width) noexcept {
    return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
}

// Pixel bytes of one caller row for save_bmp at depth 1, 8 or 24.
constexpr std::int64_t pixel_bytes(int depth, std::int64_t width) noexcept {
    return depth == 1 ? (width + 7) / 8 : width * (depth / 8);
}

constexpr bool fits_int32(std::int64_t value) noexcept {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace tavbmp

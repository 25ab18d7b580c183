// The pixel layouts of the converting reader and saver: how many bytes a
// pixel takes, which byte holds which channel, and how many bytes an image
// of rows `stride` apart needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavbmp {

enum class pixel_layout : std::int32_t {
    gray = 1,  // luma
    bgr = 2,
    rgb = 3,
    bgra = 4,
    rgba = 5,
    index = 6,  // a palette file's indices, one byte each: read only
};

constexpr bool is_known_layout(std::int32_t layout) noexcept {
    return layout >= static_cast<std::int32_t>(pixel_layout::gray) &&
           layout <= static_cast<std::int32_t>(pixel_layout::index);
}

constexpr int layout_pixel_bytes(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::gray:
        case pixel_layout::index: return 1;
        case pixel_layout::bgr:
        case pixel_layout::rgb: return 3;
        case pixel_layout::bgra:
        case pixel_layout::rgba: break;
    }
    return 4;
}

// Red and blue swap places between the BGR and the RGB orders.
constexpr bool layout_is_rgb_order(pixel_layout layout) noexcept {
    return layout == pixel_layout::rgb || layout == pixel_layout::rgba;
}

// The bytes from one row's start to the next: the caller's stride, or the
// pixel bytes of a row for a stride of 0. 0 when the stride is negative or
// smaller than a row's pixels, or the tight row does not fit 63 bits.
std::int64_t layout_row_stride(std::int32_t width, pixel_layout layout,
                               std::int32_t stride) noexcept;

// (height - 1) * stride + one row's pixel bytes, with the stride as
// layout_row_stride gives it; 0 for an empty image, an unusable stride and a
// size past the largest ptrdiff_t (and so past what a size_t holds).
std::size_t layout_image_bytes(std::int32_t width, std::int32_t height, pixel_layout layout,
                               std::int32_t stride) noexcept;

}  // namespace tavbmp

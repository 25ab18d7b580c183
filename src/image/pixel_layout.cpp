#include "image/pixel_layout.h"

#include <limits>

namespace tavbmp {

std::int64_t layout_row_stride(std::int32_t width, pixel_layout layout,
                               std::int32_t stride) noexcept {
    // A width of at most 2^31 - 1 pixels of at most 4 bytes fits 63 bits.
    const std::int64_t row_bytes = std::int64_t{width < 0 ? 0 : width} * layout_pixel_bytes(layout);
    if (stride < 0 || (stride > 0 && stride < row_bytes)) {
        return 0;
    }
    return stride == 0 ? row_bytes : stride;
}

std::size_t layout_image_bytes(std::int32_t width, std::int32_t height, pixel_layout layout,
                               std::int32_t stride) noexcept {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const std::int64_t row_stride = layout_row_stride(width, layout, stride);
    if (row_stride == 0) {
        return 0;
    }
    // A row is below 2^33 bytes; the rows before the last may not fit 64 bits.
    const auto row_bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(layout_pixel_bytes(layout));
    const auto rows_before = static_cast<std::uint64_t>(height - 1);
    // Rows are addressed with a ptrdiff_t: no buffer may pass its largest value.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    if (row_bytes > limit || (rows_before > 0 && static_cast<std::uint64_t>(row_stride) >
                                                     (limit - row_bytes) / rows_before)) {
        return 0;
    }
    return static_cast<std::size_t>(rows_before * static_cast<std::uint64_t>(row_stride) +
                                    row_bytes);
}

}  // namespace tavbmp

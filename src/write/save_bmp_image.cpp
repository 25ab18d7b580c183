// save_BMP_image, save_BMP_image_mem and, on Windows, save_BMP_imageW: an
// image in one of the converting reader's layouts to a BMP file or into
// memory, which that reader gives back byte for byte in the same layout.
#include "image/pixel_layout.h"
#include "tavbmp.h"
#include "write/save_plan.h"
#include "write/savers.h"

using namespace tavbmp;

namespace {

saved_format format_for_layout(std::int32_t layout) noexcept {
    if (!is_known_layout(layout)) {
        return saved_format::refused;
    }
    switch (static_cast<pixel_layout>(layout)) {
        case pixel_layout::gray: return saved_format::gray;
        case pixel_layout::bgr: return saved_format::bgr;
        case pixel_layout::rgb: return saved_format::rgb;
        case pixel_layout::bgra: return saved_format::bgra;
        case pixel_layout::rgba: return saved_format::rgba;
        case pixel_layout::index: break;  // indices are saved with their palette
    }
    return saved_format::refused;
}

// A stride of 0 means rows that follow each other with no gap.
save_request layout_request(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                            std::int32_t dots_per_inch, std::int32_t layout,
                            std::int32_t stride) noexcept {
    const saved_format format = format_for_layout(layout);
    std::int64_t row_stride = stride;
    if (stride == 0 && format != saved_format::refused) {
        row_stride = std::int64_t{width} * layout_pixel_bytes(static_cast<pixel_layout>(layout));
    }
    return {pixels, width, height, dots_per_inch, format, row_stride};
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image(
    const char* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t layout, std::int32_t stride) {
    return save_file({file_name, nullptr},
                     layout_request(pixels, width, height, dots_per_inch, layout, stride));
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL
save_BMP_image_mem(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                   const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                   std::int32_t dots_per_inch, std::int32_t layout, std::int32_t stride) {
    return save_memory(out, capacity, size,
                       layout_request(pixels, width, height, dots_per_inch, layout, stride));
}

#if defined(_WIN32)
extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_imageW(
    const wchar_t* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t layout, std::int32_t stride) {
    return save_file({nullptr, file_name},
                     layout_request(pixels, width, height, dots_per_inch, layout, stride));
}
#endif

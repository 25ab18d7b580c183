// save_BMP_image16, save_BMP_image16_mem and, on Windows, save_BMP_image16W:
// an image in one of the converting reader's colour layouts to a 16-bit BMP
// file of 5-6-5 bit fields or 5-5-5 pixels, or into memory.
#include "image/pixel_layout.h"
#include "tavbmp.h"
#include "write/save_plan.h"
#include "write/savers.h"

using namespace tavbmp;

namespace {

// The caller's layout (any colour layout; not INDEX) and the file's format;
// a stride of 0 means rows that follow each other with no gap.
save_request sixteen_bit_request(const std::uint8_t* pixels, std::int32_t width,
                                 std::int32_t height, std::int32_t dots_per_inch,
                                 std::int32_t layout, std::int32_t stride,
                                 std::int32_t format) noexcept {
    const bool known_layout =
        is_known_layout(layout) && static_cast<pixel_layout>(layout) != pixel_layout::index;
    saved_format saved = saved_format::refused;
    if (known_layout && format == BMP_SAVE_565) {
        saved = saved_format::rgb_565;
    } else if (known_layout && format == BMP_SAVE_555) {
        saved = saved_format::rgb_555;
    }
    const auto source_layout = known_layout ? static_cast<pixel_layout>(layout) : pixel_layout::bgr;
    std::int64_t row_stride = stride;
    if (stride == 0) {
        row_stride = std::int64_t{width} * layout_pixel_bytes(source_layout);
    }
    save_request request{pixels, width, height, dots_per_inch, saved, row_stride};
    request.layout = source_layout;
    return request;
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image16(
    const char* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t layout, std::int32_t stride, std::int32_t format) {
    return save_file({file_name, nullptr}, sixteen_bit_request(pixels, width, height, dots_per_inch,
                                                               layout, stride, format));
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image16_mem(
    std::uint8_t* out, std::size_t capacity, std::size_t* size, const std::uint8_t* pixels,
    std::int32_t width, std::int32_t height, std::int32_t dots_per_inch, std::int32_t layout,
    std::int32_t stride, std::int32_t format) {
    return save_memory(
        out, capacity, size,
        sixteen_bit_request(pixels, width, height, dots_per_inch, layout, stride, format));
}

#if defined(_WIN32)
extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image16W(
    const wchar_t* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t layout, std::int32_t stride, std::int32_t format) {
    return save_file({nullptr, file_name}, sixteen_bit_request(pixels, width, height, dots_per_inch,
                                                               layout, stride, format));
}
#endif

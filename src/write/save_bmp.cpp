// save_bmp, save_bmp_mem and, on Windows, save_bmpW: a mono, gray or BGR
// image from the caller's buffer to a BMP file (by a name in the system's
// code page, or in UTF-16) or into memory.
#include "tavbmp.h"
#include "write/save_plan.h"
#include "write/savers.h"

using namespace tavbmp;

namespace {

save_request depth_request(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                           std::int32_t dots_per_inch, std::int32_t bits_per_pixel,
                           std::int32_t stride) noexcept {
    return {pixels, width, height, dots_per_inch, format_for_depth(bits_per_pixel), stride};
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL
save_bmp(const char* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
         std::int32_t dots_per_inch, std::int32_t bits_per_pixel, std::int32_t stride) {
    return save_file({file_name, nullptr},
                     depth_request(pixels, width, height, dots_per_inch, bits_per_pixel, stride));
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL
save_bmp_mem(std::uint8_t* out, std::size_t capacity, std::size_t* size, const std::uint8_t* pixels,
             std::int32_t width, std::int32_t height, std::int32_t dots_per_inch,
             std::int32_t bits_per_pixel, std::int32_t stride) {
    return save_memory(out, capacity, size,
                       depth_request(pixels, width, height, dots_per_inch, bits_per_pixel, stride));
}

#if defined(_WIN32)
extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_bmpW(
    const wchar_t* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t bits_per_pixel, std::int32_t stride) {
    return save_file({nullptr, file_name},
                     depth_request(pixels, width, height, dots_per_inch, bits_per_pixel, stride));
}
#endif

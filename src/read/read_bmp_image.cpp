// read_BMP_image and its in-memory and UTF-16 forms: any BMP file image
// libraries open, into the caller's layout, top row first; and the size of
// that buffer.
#include "image/pixel_layout.h"
#include "read/image_readers.h"
#include "tavbmp.h"

using namespace tavbmp;

// Every image decode carries a capacity; there is no unbounded form. The layout travels as the
// caller's plain integer, not yet checked or cast here.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image(
    const char* file_name, std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
    std::int32_t* height, std::int32_t layout, std::int32_t stride) {
    return decode_file({file_name, nullptr}, {pixels, capacity, width, height, layout, stride});
}

// The request is built as for a file, so both sources share the same meaning of capacity, layout
// and stride.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_mem(
    const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, std::size_t capacity,
    std::int32_t* width, std::int32_t* height, std::int32_t layout, std::int32_t stride) {
    return decode_memory(data, size, {pixels, capacity, width, height, layout, stride});
}

// Takes the dimensions themselves and not a bmp_info, so the caller can size a buffer for a layout
// and stride of its choice.
extern "C" TAVBMP_API std::size_t TAVBMP_CALL bmp_image_size(std::int32_t width,
                                                             std::int32_t height,
                                                             std::int32_t layout,
                                                             std::int32_t stride) {
    // The integer comes from outside, so it is checked before the cast below turns it into a
    // pixel_layout; an unknown value gives 0.
    if (!is_known_layout(layout)) {
        return 0;
    }
    return layout_image_bytes(width, height, static_cast<pixel_layout>(layout), stride);
}

#if defined(_WIN32)
// Only the name differs from read_BMP_image: it fills the wide slot.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_imageW(
    const wchar_t* file_name, std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
    std::int32_t* height, std::int32_t layout, std::int32_t stride) {
    return decode_file({nullptr, file_name}, {pixels, capacity, width, height, layout, stride});
}
#endif

// The one place that picks the library's entry point for a source.
#include "bmp_source.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace tavbmp_node {

bmp_status read_image_header(const bmp_source& source, bmp_info* info) noexcept {
    // The path alone decides: when it is set, data and size are not looked at.
    if (source.path == nullptr) {
        return read_BMP_image_header_mem(source.data, source.size, info);
    }
#if defined(_WIN32)
    return read_BMP_image_headerW(source.path, info);
#else
    return read_BMP_image_header(source.path, info);
#endif
}

// Given null pixels and a capacity of 0, this serves as a size query, answered with
// BMP_ERR_CAPACITY when the image could be read. width and height receive the size the reader
// found, which decode_image compares with the headers it read earlier.
bmp_status read_image(const bmp_source& source, std::uint8_t* pixels, std::size_t capacity,
                      std::int32_t* width, std::int32_t* height, std::int32_t layout) noexcept {
    if (source.path == nullptr) {
        // The last 0 is the stride and asks for tight rows. decode_image computes its capacity
        // with a stride of 0 too, and the two must stay the same.
        return read_BMP_image_mem(source.data, source.size, pixels, capacity, width, height, layout,
                                  0);
    }
#if defined(_WIN32)
    return read_BMP_imageW(source.path, pixels, capacity, width, height, layout, 0);
#else
    return read_BMP_image(source.path, pixels, capacity, width, height, layout, 0);
#endif
}

bmp_status read_description(const bmp_source& source, bmp_description* description) noexcept {
    // Set before either branch, so that callers can pass a zeroed struct.
    description->size = sizeof(bmp_description);
    if (source.path == nullptr) {
        return read_BMP_description_mem(source.data, source.size, description);
    }
#if defined(_WIN32)
    return read_BMP_descriptionW(source.path, description);
#else
    return read_BMP_description(source.path, description);
#endif
}

// Checks nothing itself: write_image has already run the memory saver's size query on the same
// image.
bmp_status save_image(const path_char* path, const std::uint8_t* pixels, std::int32_t width,
                      std::int32_t height, std::int32_t dots_per_inch, std::int32_t layout,
                      std::int32_t stride) noexcept {
#if defined(_WIN32)
    return save_BMP_imageW(path, pixels, width, height, dots_per_inch, layout, stride);
#else
    return save_BMP_image(path, pixels, width, height, dots_per_inch, layout, stride);
#endif
}

// format is the file_format's sixteen_bit, which is not 0 here; an image with 0 goes to
// save_image.
bmp_status save_image16(const path_char* path, const std::uint8_t* pixels, std::int32_t width,
                        std::int32_t height, std::int32_t dots_per_inch, std::int32_t layout,
                        std::int32_t stride, std::int32_t format) noexcept {
#if defined(_WIN32)
    return save_BMP_image16W(path, pixels, width, height, dots_per_inch, layout, stride, format);
#else
    return save_BMP_image16(path, pixels, width, height, dots_per_inch, layout, stride, format);
#endif
}

// Takes no layout, as the pixels are always indices. palette_entries counts entries, not bytes: a
// palette of 1024 bytes has 256.
bmp_status save_indexed(const path_char* path, const std::uint8_t* indices, std::int32_t width,
                        std::int32_t height, std::int32_t dots_per_inch, std::int32_t stride,
                        const std::uint8_t* palette, std::int32_t palette_entries,
                        std::int32_t bits_per_pixel, std::int32_t compression) noexcept {
#if defined(_WIN32)
    return save_BMP_indexedW(path, indices, width, height, dots_per_inch, stride, palette,
                             palette_entries, bits_per_pixel, compression);
#else
    return save_BMP_indexed(path, indices, width, height, dots_per_inch, stride, palette,
                            palette_entries, bits_per_pixel, compression);
#endif
}

// Means something only right after a failed save and on the same thread: both codes are kept per
// thread, a later system call may overwrite them, and a success need not reset them.
int last_system_error() noexcept {
#if defined(_WIN32)
    return static_cast<int>(GetLastError());
#else
    return errno;
#endif
}

}  // namespace tavbmp_node

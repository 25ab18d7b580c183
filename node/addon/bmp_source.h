// A BMP file as the calls take it: its bytes in memory, or its name, and the
// library's entry points picked for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavbmp.h"

namespace tavbmp_node {

// File names go to the system as it takes them: UTF-8 bytes on POSIX, UTF-16
// through the library's W functions on Windows (whose narrow names are read
// in the ANSI code page, which cannot hold every name).
#if defined(_WIN32)
using path_char = wchar_t;
#else
using path_char = char;
#endif

struct bmp_source {
    const std::uint8_t* data;  // the file's bytes, when path is null
    std::size_t size;
    const path_char* path;  // the file's name, or null for bytes in memory
};

// read_BMP_image_header or its memory or UTF-16 form.
bmp_status read_image_header(const bmp_source& source, bmp_info* info) noexcept;

// read_BMP_image or its memory or UTF-16 form, into tight rows.
bmp_status read_image(const bmp_source& source, std::uint8_t* pixels, std::size_t capacity,
                      std::int32_t* width, std::int32_t* height, std::int32_t layout) noexcept;

// read_BMP_description or its memory or UTF-16 form; description->size set.
bmp_status read_description(const bmp_source& source, bmp_description* description) noexcept;

// save_BMP_image or its UTF-16 form.
bmp_status save_image(const path_char* path, const std::uint8_t* pixels, std::int32_t width,
                      std::int32_t height, std::int32_t dots_per_inch, std::int32_t layout,
                      std::int32_t stride) noexcept;

// save_BMP_image16 or its UTF-16 form.
bmp_status save_image16(const path_char* path, const std::uint8_t* pixels, std::int32_t width,
                        std::int32_t height, std::int32_t dots_per_inch, std::int32_t layout,
                        std::int32_t stride, std::int32_t format) noexcept;

// save_BMP_indexed or its UTF-16 form.
bmp_status save_indexed(const path_char* path, const std::uint8_t* indices, std::int32_t width,
                        std::int32_t height, std::int32_t dots_per_inch, std::int32_t stride,
                        const std::uint8_t* palette, std::int32_t palette_entries,
                        std::int32_t bits_per_pixel, std::int32_t compression) noexcept;

// The code the last failed save left: errno, or GetLastError on Windows.
int last_system_error() noexcept;

}  // namespace tavbmp_node

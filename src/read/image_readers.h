// The converting reader and its header query over a source of bytes: the
// entry points that take a file name (narrow or wide) open a file, those that
// take bytes in memory hand them over, and the rest is the same code. Neither
// prints, and neither changes the thread's last-error code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/platform.h"
#include "tavbmp.h"

namespace tavbmp {

bmp_status describe_file(platform::file_name name, bmp_info* info) noexcept;
bmp_status describe_memory(const std::uint8_t* data, std::size_t size, bmp_info* info) noexcept;

// Every field of the headers and the palette, for the files the reader
// decodes (read_BMP_description).
bmp_status read_description_of_file(platform::file_name name,
                                    bmp_description* description) noexcept;
bmp_status read_description_of_memory(const std::uint8_t* data, std::size_t size,
                                      bmp_description* description) noexcept;

// Where a decode puts the pixels and the dimensions, in which layout.
struct image_request {
    std::uint8_t* pixels;
    std::size_t capacity;
    std::int32_t* width;
    std::int32_t* height;
    std::int32_t layout;
    std::int32_t stride;
};

bmp_status decode_file(platform::file_name name, const image_request& request) noexcept;
bmp_status decode_memory(const std::uint8_t* data, std::size_t size,
                         const image_request& request) noexcept;

}  // namespace tavbmp

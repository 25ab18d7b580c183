// The two readers, header query and image load, over a source of bytes: the
// entry points that take a file name (narrow or wide) open a file, those that
// take bytes in memory hand them over, and the rest is the same code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/platform.h"
#include "tavbmp.h"

namespace tavbmp {

bmp_status query_file(platform::file_name name, bmp_info* info) noexcept;
bmp_status query_memory(const std::uint8_t* data, std::size_t size, bmp_info* info) noexcept;

// Where a load puts the pixels and the dimensions.
struct load_request {
    std::uint8_t* pixels;
    // Bounded loads never place more than `capacity` bytes; read_BMP_file's
    // load is not bounded and trusts the caller's buffer.
    bool bounded;
    std::size_t capacity;
    std::int32_t* width;
    std::int32_t* height;
};

bmp_status load_file(platform::file_name name, const load_request& request) noexcept;
bmp_status load_memory(const std::uint8_t* data, std::size_t size,
                       const load_request& request) noexcept;

}  // namespace tavbmp

// Decoding a BMP file into a layout, and reading its headers: the library's
// calls in the order a Node.js call makes them, with no JavaScript in them, so
// that they run the same on the JavaScript thread and on the thread pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmp_source.h"
#include "output_store.h"

namespace tavbmp_node {

struct decoded_image {
    bmp_status status = BMP_OK;  // the library's, or an addon_status
    bmp_info header{};           // as read_BMP_image_header fills it
    std::int32_t width = 0;      // of the image asked for (past_max_pixels) or placed
    std::int32_t height = 0;
    std::size_t byte_count = 0;  // placed in the store: tight rows, top row first
    // BMP_LAYOUT_INDEX: what read_BMP_description filled, for the palette.
    bool described = false;
    bmp_description description{};
};

// The headers, then the pixels into a block of `store`: in tight rows of
// `layout` (a BMP_LAYOUT_ code), refused before any allocation when width x
// height passes `max_pixels`; in BMP_LAYOUT_INDEX the description too, for
// the palette the indices stand for. A file that changes between the two reads (a
// larger image: -4 with nothing placed; another size) is read again, a few
// times; -4 then says it never held still.
decoded_image decode_image(const bmp_source& source, std::int32_t layout, double max_pixels,
                           output_store& store) noexcept;

}  // namespace tavbmp_node

#include "decoding.h"

#include <cstdlib>

#include "call_status.h"

namespace tavbmp_node {
namespace {

// A file replaced between the header and the pixels is read again: this many
// reads in all.
constexpr int load_attempts = 3;

// Reads the headers into `decoded` and sizes the image; false when the call
// ends there (its status set).
bool read_size(const bmp_source& source, std::int32_t layout, double max_pixels,
               decoded_image& decoded) noexcept {
    decoded.status = read_image_header(source, &decoded.header);
    if (decoded.status != BMP_OK) {
        return false;
    }
    // A top-down file states a negative height; the reader refuses INT32_MIN.
    decoded.width = decoded.header.width;
    decoded.height = decoded.header.height < 0 && decoded.header.height != INT32_MIN
                         ? -decoded.header.height
                         : decoded.header.height;
    if (static_cast<double>(decoded.width) * static_cast<double>(decoded.height) > max_pixels) {
        decoded.status = past_max_pixels;
        // A file the reader refuses in this layout whatever its size (one
        // without a palette, in BMP_LAYOUT_INDEX) says that first, as the
        // reader's size query does.
        if (layout == BMP_LAYOUT_INDEX) {
            std::int32_t width = 0;
            std::int32_t height = 0;
            const bmp_status query = read_image(source, nullptr, 0, &width, &height, layout);
            decoded.status = query == BMP_ERR_CAPACITY ? past_max_pixels : query;
        }
        return false;
    }
    return true;
}

// The palette of an image read in BMP_LAYOUT_INDEX, before its pixels: a
// file it cannot describe gives its own status (the checks of the headers
// are the reader's). False when the call ends there.
bool read_palette(const bmp_source& source, std::int32_t layout, decoded_image& decoded) noexcept {
    if (layout != BMP_LAYOUT_INDEX) {
        return true;
    }
    decoded.status = read_description(source, &decoded.description);
    decoded.described = decoded.status == BMP_OK;
    return decoded.described;
}

}  // namespace

decoded_image decode_image(const bmp_source& source, std::int32_t layout, double max_pixels,
                           output_store& store) noexcept {
    decoded_image decoded;
    for (int attempt = 0; attempt < load_attempts; ++attempt) {
        if (!read_size(source, layout, max_pixels, decoded) ||
            !read_palette(source, layout, decoded)) {
            return decoded;
        }
        // 0 for an image with no pixels, and for one no buffer can hold, which
        // the reader then refuses (-3) without a buffer.
        const std::size_t capacity = bmp_image_size(decoded.width, decoded.height, layout, 0);
        std::uint8_t* pixels = nullptr;
        if (capacity > 0) {
            pixels = store.reserve(capacity);
            if (pixels == nullptr) {
                decoded.status = no_memory;
                return decoded;
            }
        }
        std::int32_t placed_width = 0;
        std::int32_t placed_height = 0;
        decoded.status =
            read_image(source, pixels, capacity, &placed_width, &placed_height, layout);
        const bool placed = decoded.status == BMP_OK || decoded.status == BMP_ERR_READ;
        if (placed && placed_width == decoded.width && placed_height == decoded.height) {
            decoded.byte_count = capacity;
            return decoded;
        }
        if (!placed && decoded.status != BMP_ERR_CAPACITY) {
            return decoded;
        }
        // Another image replaced the file after its headers were read.
        decoded.status = BMP_ERR_CAPACITY;
    }
    return decoded;
}

}  // namespace tavbmp_node

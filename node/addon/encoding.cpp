#include "encoding.h"

#include "call_status.h"

namespace tavbmp_node {
namespace {

// The file's size, or the status that refuses the image (its arguments are
// checked before this call: what is left to refuse is a file past 4 GiB).
bmp_status file_size(const image_rows& image, std::size_t* size) noexcept {
    const bmp_status status =
        save_BMP_image_mem(nullptr, 0, size, image.pixels, image.width, image.height,
                           image.dots_per_inch, image.layout, image.stride);
    return status == BMP_ERR_CAPACITY ? BMP_OK : save_refused;
}

}  // namespace

encoded_file encode_image(const image_rows& image, output_store& store) noexcept {
    encoded_file encoded;
    std::size_t size = 0;
    encoded.status = file_size(image, &size);
    if (encoded.status != BMP_OK) {
        return encoded;
    }
    std::uint8_t* out = store.reserve(size);
    if (out == nullptr) {
        encoded.status = no_memory;
        return encoded;
    }
    encoded.status =
        save_BMP_image_mem(out, size, &encoded.byte_count, image.pixels, image.width, image.height,
                           image.dots_per_inch, image.layout, image.stride);
    return encoded;
}

written_file write_image(const path_char* path, const image_rows& image) noexcept {
    written_file written;
    std::size_t size = 0;
    written.status = file_size(image, &size);
    if (written.status != BMP_OK) {
        return written;
    }
    written.status = save_image(path, image.pixels, image.width, image.height, image.dots_per_inch,
                                image.layout, image.stride);
    if (written.status != BMP_OK) {
        written.system_error = last_system_error();
    }
    return written;
}

}  // namespace tavbmp_node

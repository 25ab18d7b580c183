/*
 * Saves an image in two steps: a size query to the memory saver, then the real save into a store's
 * block or a file. The query writes nothing and catches an image the saver refuses before memory
 * is reserved or a file is opened. Two helpers choose the saver by layout and format, one for
 * memory and one for files, and they must choose alike, or the query would vouch for a different
 * saver than the one that runs.
 */
#include "encoding.h"

#include "call_status.h"

namespace tavbmp_node {
namespace {

// The memory saver of the image's format.
bmp_status save_to_memory(const image_rows& image, std::uint8_t* out, std::size_t capacity,
                          std::size_t* size) noexcept {
    const file_format& format = image.format;
    // Tested first, so sixteen_bit has no effect on an indexed image.
    if (image.layout == BMP_LAYOUT_INDEX) {
        return save_BMP_indexed_mem(out, capacity, size, image.pixels, image.width, image.height,
                                    image.dots_per_inch, image.stride, format.palette,
                                    format.palette_entries, format.bits_per_pixel,
                                    format.compression);
    }
    if (format.sixteen_bit != 0) {
        return save_BMP_image16_mem(out, capacity, size, image.pixels, image.width, image.height,
                                    image.dots_per_inch, image.layout, image.stride,
                                    format.sixteen_bit);
    }
    return save_BMP_image_mem(out, capacity, size, image.pixels, image.width, image.height,
                              image.dots_per_inch, image.layout, image.stride);
}

// The file saver of the same format.
bmp_status save_to_file(const path_char* path, const image_rows& image) noexcept {
    const file_format& format = image.format;
    // The same order of tests as in save_to_memory; a new format has to be added to both.
    if (image.layout == BMP_LAYOUT_INDEX) {
        return save_indexed(path, image.pixels, image.width, image.height, image.dots_per_inch,
                            image.stride, format.palette, format.palette_entries,
                            format.bits_per_pixel, format.compression);
    }
    if (format.sixteen_bit != 0) {
        return save_image16(path, image.pixels, image.width, image.height, image.dots_per_inch,
                            image.layout, image.stride, format.sixteen_bit);
    }
    return save_image(path, image.pixels, image.width, image.height, image.dots_per_inch,
                      image.layout, image.stride);
}

// The file's size, or the status that refuses the image. Its arguments are
// checked before this call: what is left to refuse is a file past 4 GiB, or
// an index past the palette, which only a pass over the indices finds.
bmp_status file_size(const image_rows& image, std::size_t* size) noexcept {
    // With no room to write, the saver can only report the size it needs.
    const bmp_status status = save_to_memory(image, nullptr, 0, size);
    // BMP_ERR_CAPACITY is therefore the good answer here, and any other status becomes
    // save_refused. An index of 7 with a palette of 4 entries, for example, ends as save_refused.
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
    // Reserved only once the size is known, so the block fits the file exactly.
    std::uint8_t* out = store.reserve(size);
    if (out == nullptr) {
        encoded.status = no_memory;
        return encoded;
    }
    // byte_count is filled by this second call; on the earlier returns it is still 0.
    encoded.status = save_to_memory(image, out, size, &encoded.byte_count);
    return encoded;
}

written_file write_image(const path_char* path, const image_rows& image) noexcept {
    written_file written;
    // Needed only for the query; the file saver is not told the size.
    std::size_t size = 0;
    written.status = file_size(image, &size);
    if (written.status != BMP_OK) {
        return written;
    }
    written.status = save_to_file(path, image);
    if (written.status != BMP_OK) {
        // Fetched at once, before another system call can replace it, and only after a failure;
        // otherwise system_error stays 0.
        written.system_error = last_system_error();
    }
    return written;
}

}  // namespace tavbmp_node

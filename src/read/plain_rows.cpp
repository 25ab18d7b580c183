#include "read/plain_rows.h"

#include <algorithm>

#include "image/streamed_rows.h"
#include "read/row_batches.h"

namespace tavbmp {

namespace {

// The file's bytes are the caller's pixels: copied, not converted.
bool rows_are_copied(const layout_conversion& conversion) noexcept {
    return (conversion.source == file_pixels::bgr_24 && conversion.layout == pixel_layout::bgr) ||
           (conversion.source == file_pixels::indices && conversion.bits_per_index == 8 &&
            conversion.layout == pixel_layout::index) ||
           (conversion.source == file_pixels::fields_32 &&
            conversion.layout == pixel_layout::bgra && fields_are_bgra(conversion.masks));
}

// A file that ends in its last row's padding, after every pixel, holds the
// whole image: writers that leave the padding of the last row out are
// common enough that image libraries open their files.
bool only_padding_missing(const image_description& image, std::int32_t rows_arrived,
                          std::int64_t partial_pixels) noexcept {
    return rows_arrived == image.height - 1 && partial_pixels >= image.width;
}

// Long rows that need no conversion go straight into the caller's rows, the
// padding aside; a row cut short keeps its whole pixels.
bool read_copied_rows(input_source& source, const image_description& image, std::int64_t file_row,
                      const image_target& target) noexcept {
    const std::int64_t pixel_row = std::int64_t{image.width} * target.pixel_bytes;
    const std::ptrdiff_t step = target.top_down ? target.stride : -target.stride;
    std::int32_t rows_done = 0;
    std::size_t trailing_bytes = 0;
    if (read_rows_in_place(source, file_row, pixel_row, image.height, {target.file_row(0), step},
                           &rows_done, &trailing_bytes)) {
        return true;
    }
    if (only_padding_missing(
            image, rows_done,
            static_cast<std::int64_t>(trailing_bytes) * 8 / image.bits_per_pixel)) {
        return true;
    }
    target.clear_from(rows_done, static_cast<std::int64_t>(trailing_bytes) / target.pixel_bytes);
    return false;
}

// The row conversion for this image: stored past the caches when the image
// is larger than they hold and a vector loop can, else the prepared one.
row_conversion conversion_for(const layout_conversion& conversion,
                              const image_target& target) noexcept {
    const std::int64_t image_bytes =
        std::int64_t{target.width} * target.pixel_bytes * target.height;
    if (image_bytes >= streamed_image_bytes) {
        if (const row_conversion streamed = streamed_conversion_for(conversion)) {
            return streamed;
        }
    }
    return conversion.convert;
}

}  // namespace

bool decode_plain_rows(input_source& source, const image_description& image,
                       const layout_conversion& conversion, const image_target& target) noexcept {
    const std::int64_t file_row = stored_row_bytes(image.width, image.bits_per_pixel);
    if (rows_are_copied(conversion) &&
        std::int64_t{image.width} * target.pixel_bytes >= smallest_scattered_row) {
        return read_copied_rows(source, image, file_row, target);
    }
    const row_conversion convert = conversion_for(conversion, target);
    // Where the rows stopped: the row the file ended in, and its pixels that
    // arrived whole.
    std::int32_t next_row = 0;
    std::int64_t next_pixel = 0;
    const bool complete = read_row_batches(
        source, file_row, image.height,
        [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows,
            std::size_t trailing_bytes) {
            for (std::int32_t k = 0; k < rows; ++k) {
                convert(conversion, batch + k * file_row, image.width, target.file_row(first + k));
            }
            next_row = first + rows;
            // The bytes of a cut row may run into its padding: no more pixels
            // than the row holds.
            next_pixel = std::min<std::int64_t>(
                static_cast<std::int64_t>(trailing_bytes) * 8 / image.bits_per_pixel, image.width);
            if (next_pixel > 0 && next_row < image.height) {
                convert(conversion, batch + rows * file_row, next_pixel, target.file_row(next_row));
            }
        });
    if (complete || only_padding_missing(image, next_row, next_pixel)) {
        return true;
    }
    target.clear_from(next_row, next_pixel);
    return false;
}

}  // namespace tavbmp

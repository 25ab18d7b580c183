// The converting reader: any BMP that image libraries open, into the caller's
// layout, top row first; and its header query.
#include "frame/last_error_kept.h"
#include "frame/status.h"
#include "image/layout_rows.h"
#include "image/pixel_layout.h"
#include "image/resolution.h"
#include "read/image_description.h"
#include "read/image_readers.h"
#include "read/image_target.h"
#include "read/input_source.h"
#include "read/palette_reader.h"
#include "read/plain_rows.h"
#include "read/rle_rows.h"

namespace tavbmp {

namespace {

// Both header queries end here. A file is described only if read_image_description accepts it, so
// one the decoder refuses from its headers is refused here with the same status. The height is
// passed on as the header stores it: a top-down file of 480 rows gives -480 here, while
// decode_image stores 480.
bmp_status describe_headers(input_source& source, bmp_info* info) noexcept {
    bmp_headers headers{};
    image_description image{};
    if (!read_image_description(source, headers, image)) {
        return status_format_error;
    }
    const bmp_info described{headers.width, headers.height, headers.bit_count,
                             ppm_to_dpi(headers.x_pixels_per_metre), headers.height};
    // Closing comes before the store, so a failed close leaves *info untouched.
    if (!source.close()) {
        return status_read_error;
    }
    *info = described;
    return status_ok;
}

// Arguments refused before any byte is read or stored.
bool arguments_usable(const image_request& request) noexcept {
    // A null buffer with capacity 0 passes: such a call stores the dimensions and then gets
    // status_capacity_error when the image needs any bytes.
    return request.width != nullptr && request.height != nullptr &&
           !(request.pixels == nullptr && request.capacity > 0) &&
           is_known_layout(request.layout) && request.stride >= 0;
}

// Palette images and run-length coded ones go through their palette;
// the others through their pixels' format.
bool prepare_conversion(input_source& source, const image_description& image, pixel_layout layout,
                        layout_conversion& conversion) noexcept {
    // Only the three index codings leave this switch by `break`; the others return without reading
    // a palette.
    switch (image.coding) {
        case pixel_coding::bgr_24:
        case pixel_coding::rle24: prepare_bgr_conversion(conversion, layout); return true;
        case pixel_coding::fields:
            prepare_field_conversion(conversion, layout, image.bits_per_pixel, image.masks);
            return true;
        case pixel_coding::indices:
        case pixel_coding::rle8:
        case pixel_coding::rle4: break;
    }
    // Entries the file does not supply are black.
    palette_table palette{};
    // The source stands after the headers here and reads only forward, so the palette has to be
    // taken before decode_pixels skips to the rows.
    if (!read_palette(source, image.layout, palette)) {
        return false;
    }
    // Absolute runs hold indices of the codes' size, whatever the depth.
    const int index_bits = image.coding == pixel_coding::rle8   ? 8
                           : image.coding == pixel_coding::rle4 ? 4
                                                                : image.bits_per_pixel;
    // A 4-bit file of RLE8 codes arrives here with index_bits 8, although its bits_per_pixel is 4.
    prepare_index_conversion(conversion, layout, index_bits, palette);
    return true;
}

// Expects an image with at least one pixel and a target already checked against the caller's
// capacity. The conversion is prepared first, since that may read the palette, and only then does
// the source move to the rows.
bool decode_pixels(input_source& source, const image_description& image, const image_target& target,
                   pixel_layout layout) noexcept {
    layout_conversion conversion;
    if (!prepare_conversion(source, image, layout, conversion) ||
        !source.skip_to(image.layout.rows_start)) {
        // Clearing from file row 0, pixel 0 covers every row in either row order, so a failure
        // before the first row leaves zero pixels, not the buffer's earlier contents.
        target.clear_from(0, 0);
        return false;
    }
    switch (image.coding) {
        case pixel_coding::rle8:
        case pixel_coding::rle4:
        case pixel_coding::rle24: return decode_rle_rows(source, image, conversion, target);
        default: return decode_plain_rows(source, image, conversion, target);
    }
}

// Stores the dimensions as soon as the headers are accepted, before the layout, stride and
// capacity checks. A caller refused by one of those therefore still learns the size, and can
// allocate a buffer and call again.
bmp_status decode_image(input_source& source, const image_request& request) noexcept {
    bmp_headers headers{};
    image_description image{};
    if (!read_image_description(source, headers, image)) {
        return status_format_error;
    }
    *request.width = image.width;
    *request.height = image.height;
    // arguments_usable has already checked that the number is a known layout, so the cast yields a
    // named value.
    const auto layout = static_cast<pixel_layout>(request.layout);
    if (layout == pixel_layout::index && !holds_palette_indices(image.coding)) {
        return status_format_error;
    }
    const std::int64_t stride = layout_row_stride(image.width, layout, request.stride);
    const std::size_t needed =
        layout_image_bytes(image.width, image.height, layout, request.stride);
    // A zero in `needed` means refusal only when the image has pixels; this flag keeps a 0 x 5
    // image from being taken for one too large.
    const bool empty = image.width == 0 || image.height == 0;
    // A stride too small for a row, or an image that no buffer can hold.
    if ((request.stride > 0 && stride == 0) || (!empty && needed == 0)) {
        return status_format_error;
    }
    if (needed > request.capacity) {
        return status_capacity_error;
    }
    // With pixels to store, `needed` is above 0 here and within the capacity. A null buffer has
    // capacity 0, so it cannot reach this block. An empty image skips the palette and the rows
    // altogether.
    if (!empty) {
        const image_target target{.pixels = request.pixels,
                                  .stride = static_cast<std::ptrdiff_t>(stride),
                                  .width = image.width,
                                  .height = image.height,
                                  .pixel_bytes = layout_pixel_bytes(layout),
                                  .top_down = image.top_down};
        if (!decode_pixels(source, image, target, layout)) {
            return status_read_error;
        }
    }
    // The pixels are already in the caller's buffer if this close fails. The earlier returns leave
    // the closing to the source's destructor.
    return source.close() ? status_ok : status_read_error;
}

}  // namespace

bmp_status describe_file(platform::file_name name, bmp_info* info) noexcept {
    // Declared before `source` and so destroyed after it: the close in the source's destructor
    // still falls within its lifetime.
    const last_error_kept kept;
    if (info == nullptr) {
        return status_format_error;
    }
    input_source source;
    // The longest headers and their masks, in one read.
    constexpr std::uint32_t longest_headers = file_header_bytes + largest_info_header_bytes + 16;
    if (!source.open_file(name, longest_headers)) {
        return status_file_error;
    }
    return describe_headers(source, info);
}

bmp_status describe_memory(const std::uint8_t* data, std::size_t size, bmp_info* info) noexcept {
    const last_error_kept kept;  // an allocation that fails may set it
    // Null data with size 0 is let through as an empty source, which then fails at its first
    // header read.
    if (info == nullptr || (data == nullptr && size > 0)) {
        return status_format_error;
    }
    input_source source;
    source.open_memory(data, size);
    return describe_headers(source, info);
}

bmp_status decode_file(platform::file_name name, const image_request& request) noexcept {
    const last_error_kept kept;
    if (!arguments_usable(request)) {
        return status_format_error;
    }
    input_source source;
    // Asks for as much as the source can hold at once, unlike the header query, because the
    // palette and rows are wanted too.
    if (!source.open_file(name, opening_read_capacity)) {
        return status_file_error;
    }
    return decode_image(source, request);
}

bmp_status decode_memory(const std::uint8_t* data, std::size_t size,
                         const image_request& request) noexcept {
    const last_error_kept kept;  // an allocation that fails may set it
    if (!arguments_usable(request) || (data == nullptr && size > 0)) {
        return status_format_error;
    }
    input_source source;
    // The source keeps the caller's pointer and copies nothing here, so the bytes must stay in
    // place until the decode returns.
    source.open_memory(data, size);
    return decode_image(source, request);
}

}  // namespace tavbmp

#include "read/image_description.h"

#include <limits>

#include "image/row_sizes.h"
#include "read/header_parser.h"

namespace tavbmp {

namespace {

// OS/2 1.x (12), OS/2 2.x (16 to 64, 40 among them), Adobe's 52 and 56,
// Windows' fourth and fifth versions (108 and 124); any other size of 40 bytes
// or more is read, as the classic readers read it, for its first 40 bytes.
bool header_size_known(std::uint32_t size) noexcept {
    return size == os2_core_header_bytes || size >= 16;
}

// The headers whose bit-field masks mean bit fields: OS/2 2.x headers of
// other sizes take compression 3 for Huffman coding.
bool holds_bit_fields(std::uint32_t size) noexcept {
    return size == info_header_bytes || size == 52 || size == 56 || size == 108 ||
           size == largest_info_header_bytes;
}

bool choose_coding(const bmp_headers& headers, image_description& image) noexcept {
    const int depth = image.bits_per_pixel;
    switch (headers.compression) {
        case compression::none:
            if (depth == 1 || depth == 2 || depth == 4 || depth == 8) {
                image.coding = pixel_coding::indices;
            } else if (depth == 24) {
                image.coding = pixel_coding::bgr_24;
            } else if (depth == 16 || depth == 32) {
                // The fourth byte of a plain 32-bit pixel is not alpha.
                image.coding = pixel_coding::fields;
                image.masks = depth == 16 ? masks_of_16_bit_rgb : masks_of_32_bit_rgb;
            } else {
                return false;
            }
            return true;
        // The codes follow the compression, the palette the depth: a 4-bit
        // file of RLE8 codes (or an 8-bit one of RLE4 codes) decodes as
        // other decoders read it. Rows go the way the height says, as in
        // files that are not run-length coded.
        case compression::rle8: image.coding = pixel_coding::rle8; return depth == 4 || depth == 8;
        case compression::rle4: image.coding = pixel_coding::rle4; return depth == 4 || depth == 8;
        case compression::bit_fields:
        case compression::alpha_bit_fields:
            image.coding = pixel_coding::fields;
            // Alpha only where the header has room for its mask (56 bytes
            // and more) or asks for it after a 40-byte one.
            image.masks = headers.masks;
            return (depth == 16 || depth == 32) && holds_bit_fields(headers.header_size) &&
                   masks_usable(image.masks, depth);
        case compression::jpeg_or_os2_rle24:
            // 24-bit run-length coding in OS/2 2.x headers; JPEG in later ones.
            image.coding = pixel_coding::rle24;
            return depth == 24 && headers.header_size <= 64;
        default: return false;
    }
}

}  // namespace

bool describe_image(const bmp_headers& headers, image_description& image) noexcept {
    if (!header_size_known(headers.header_size) || headers.width < 0 ||
        headers.height == std::numeric_limits<std::int32_t>::min()) {
        return false;
    }
    image.width = headers.width;
    image.top_down = headers.height < 0;
    image.height = image.top_down ? -headers.height : headers.height;
    image.bits_per_pixel = headers.bit_count;
    image.masks = {};
    if (!choose_coding(headers, image)) {
        return false;
    }
    const bool plain_rows = image.coding == pixel_coding::indices ||
                            image.coding == pixel_coding::bgr_24 ||
                            image.coding == pixel_coding::fields;
    if (plain_rows && !fits_int32(stored_row_bytes(image.width, image.bits_per_pixel))) {
        return false;
    }
    image.layout = locate_declared_data(headers);
    return true;
}

bool read_image_description(input_source& source, bmp_headers& headers,
                            image_description& image) noexcept {
    return read_declared_headers(source, headers) == header_outcome::ok &&
           describe_image(headers, image);
}

}  // namespace tavbmp

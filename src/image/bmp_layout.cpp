/*
 * Moves BMP headers between their bytes in a file and plain structs, reading and writing each
 * number byte by byte so that the machine's byte order plays no part. A header of declared size is
 * first decoded as if it had 40 bytes, and its size field then decides which fields are read
 * again, zeroed or added. Masks stored behind a 40-byte header take a second call: the first
 * decode sets mask_bytes, and decode_trailing_masks relies on it. Decoding reports values as
 * stored and rejects none. Encoding chooses among three header shapes by looking at the masks
 * alone.
 */
#include "image/bmp_layout.h"

#include <algorithm>

namespace tavbmp {

bmp_headers decode_headers(const file_header_block& file_header,
                           const info_header_block& info_header) noexcept {
    // Offsets in `field` count from the start of the file; the information
    // header starts after the file header.
    const auto info = [&](std::uint32_t offset) {
        // The width, at file offset 18, is thus byte 4 of the information header.
        return &info_header[offset - file_header_bytes];
    };
    // Masks, mask_bytes, colour space and profile fields are not read below and keep this zero.
    bmp_headers headers{};
    headers.type = load_u16(&file_header[field::type]);
    headers.file_size = load_u32(&file_header[field::file_size]);
    headers.pixel_offset = load_u32(&file_header[field::pixel_offset]);
    headers.header_size = load_u32(info(field::header_size));
    headers.width = load_i32(info(field::width));
    // Signed, because a negative height marks rows stored top first and its sign must survive the
    // load.
    headers.height = load_i32(info(field::height));
    headers.planes = load_u16(info(field::planes));
    headers.bit_count = load_u16(info(field::bit_count));
    headers.compression = load_u32(info(field::compression));
    headers.image_size = load_u32(info(field::image_size));
    headers.x_pixels_per_metre = load_i32(info(field::x_pixels_per_metre));
    headers.y_pixels_per_metre = load_i32(info(field::y_pixels_per_metre));
    headers.colours_used = load_u32(info(field::colours_used));
    headers.colours_important = load_u32(info(field::colours_important));
    return headers;
}

bmp_headers decode_declared_headers(const file_header_block& file_header,
                                    const std::uint8_t* info_header,
                                    std::uint32_t info_bytes) noexcept {
    // The fields past what the header holds stay zero.
    std::array<std::uint8_t, largest_info_header_bytes> fields{};
    // Longer input is cut at 124 bytes and shorter input leaves zeros behind it, so the loads
    // below stay inside the array: the furthest, profile_size, ends at byte 120.
    std::copy_n(info_header, std::min(info_bytes, largest_info_header_bytes), fields.begin());
    info_header_block first_fields;
    std::copy_n(fields.begin(), first_fields.size(), first_fields.begin());
    bmp_headers headers = decode_headers(file_header, first_fields);
    const auto at = [&](std::uint32_t offset) {
        return fields.data() + offset - file_header_bytes;
    };
    // Here width and height share the four bytes that longer headers give to the width: 640 by 480
    // came out of decode_headers as a width of 640 + 480 * 65536. These four fields are therefore
    // read again as 16-bit values.
    if (headers.header_size == os2_core_header_bytes) {
        headers.width = load_u16(at(os2_field::width));
        headers.height = load_u16(at(os2_field::height));
        headers.planes = load_u16(at(os2_field::planes));
        headers.bit_count = load_u16(at(os2_field::bit_count));
        // `info_bytes` may exceed 12, in which case decode_headers took bytes past the header for
        // these fields; zeroing them drops that.
        headers.compression = 0;
        headers.image_size = 0;
        headers.x_pixels_per_metre = 0;
        headers.y_pixels_per_metre = 0;
        headers.colours_used = 0;
        headers.colours_important = 0;
        return headers;
    }
    const std::uint32_t size = headers.header_size;
    if (size == 52 || size == 56 || size == 108 || size == largest_info_header_bytes) {
        headers.masks.red = load_u32(at(field::red_mask));
        headers.masks.green = load_u32(at(field::green_mask));
        headers.masks.blue = load_u32(at(field::blue_mask));
        // A 52-byte header ends at file offset 66, just where the alpha mask would start.
        headers.masks.alpha = size >= 56 ? load_u32(at(field::alpha_mask)) : 0;
    }
    if (size == v4_header_bytes || size == largest_info_header_bytes) {
        headers.colour_space = load_u32(at(field::colour_space));
    }
    if (size == largest_info_header_bytes) {
        headers.profile_data = load_u32(at(field::profile_data));
        headers.profile_size = load_u32(at(field::profile_size));
    }
    // Needs header_size and compression decoded. A nonzero result means that headers.masks is
    // still zero and waits for decode_trailing_masks.
    headers.mask_bytes = trailing_mask_bytes(headers);
    return headers;
}

std::uint32_t trailing_mask_bytes(const bmp_headers& headers) noexcept {
    // Headers of other sizes either hold their masks inside or give the compression value another
    // meaning, so nothing follows them.
    if (headers.header_size != info_header_bytes) {
        return 0;
    }
    switch (headers.compression) {
        case compression::bit_fields: return 12;
        case compression::alpha_bit_fields: return 16;
        default: return 0;
    }
}

// `masks` must hold 12 bytes, or 16 when headers.mask_bytes says so; the alpha mask is not touched
// otherwise.
void decode_trailing_masks(const std::uint8_t* masks, bmp_headers& headers) noexcept {
    headers.masks.red = load_u32(masks);
    headers.masks.green = load_u32(masks + 4);
    headers.masks.blue = load_u32(masks + 8);
    headers.masks.alpha = headers.mask_bytes >= 16 ? load_u32(masks + 12) : 0;
}

saved_headers_block encode_headers(const saved_header_fields& fields,
                                   std::uint32_t* header_bytes) noexcept {
    saved_headers_block block{};
    std::uint8_t* bytes = block.data();
    const bool with_masks = fields.masks.alpha != 0;
    // The red mask speaks for all three colours: when it is zero, green and blue are not written
    // either.
    const bool trailing_masks = !with_masks && fields.masks.red != 0;
    store_u16(bytes + field::type, bmp_signature);
    store_u32(bytes + field::file_size, fields.file_size);
    store_u32(bytes + field::pixel_offset, fields.pixel_offset);
    store_u32(bytes + field::header_size, with_masks ? v4_header_bytes : info_header_bytes);
    // The cast keeps the bit pattern: a height of -2 is stored as 0xFFFFFFFE, which load_i32 turns
    // back into -2.
    store_u32(bytes + field::width, static_cast<std::uint32_t>(fields.width));
    store_u32(bytes + field::height, static_cast<std::uint32_t>(fields.height));
    store_u16(bytes + field::planes, 1);
    store_u16(bytes + field::bit_count, fields.bit_count);
    store_u32(bytes + field::x_pixels_per_metre,
              static_cast<std::uint32_t>(fields.pixels_per_metre));
    store_u32(bytes + field::y_pixels_per_metre,
              static_cast<std::uint32_t>(fields.pixels_per_metre));
    store_u32(bytes + field::colours_used, fields.colours_used);
    *header_bytes = file_header_bytes + info_header_bytes;
    // Comes before the mask branches, which overwrite this value with bit_fields when the file has
    // masks.
    if (fields.compression != compression::none) {
        store_u32(bytes + field::compression, fields.compression);
        store_u32(bytes + field::image_size, fields.image_size);
    }
    if (trailing_masks) {
        // Right after a 40-byte header, where the masks of a header of 52
        // bytes and more would be.
        store_u32(bytes + field::compression, compression::bit_fields);
        store_u32(bytes + field::image_size, fields.image_size);
        store_u32(bytes + field::red_mask, fields.masks.red);
        store_u32(bytes + field::green_mask, fields.masks.green);
        store_u32(bytes + field::blue_mask, fields.masks.blue);
        *header_bytes = file_header_bytes + info_header_bytes + 3 * 4;
    }
    // The alpha mask has a place inside the 108-byte header, so all four masks go there and none
    // follow it. The rest of that header stays zero from the block's initialisation.
    if (with_masks) {
        constexpr std::uint32_t colour_space = field::alpha_mask + 4;
        constexpr std::uint32_t srgb = 0x73524742;  // "sRGB", as Windows names it
        store_u32(bytes + field::compression, compression::bit_fields);
        store_u32(bytes + field::image_size, fields.image_size);
        store_u32(bytes + field::red_mask, fields.masks.red);
        store_u32(bytes + field::green_mask, fields.masks.green);
        store_u32(bytes + field::blue_mask, fields.masks.blue);
        store_u32(bytes + field::alpha_mask, fields.masks.alpha);
        store_u32(bytes + colour_space, srgb);
        *header_bytes = file_header_bytes + v4_header_bytes;
    }
    return block;
}

}  // namespace tavbmp

#include "image/bmp_layout.h"

namespace tavbmp {

bmp_headers decode_headers(const file_header_block& file_header,
                           const info_header_block& info_header) noexcept {
    // Offsets in `field` count from the start of the file; the information
    // header starts after the file header.
    const auto info = [&](std::uint32_t offset) {
        return &info_header[offset - file_header_bytes];
    };
    bmp_headers headers{};
    headers.type = load_u16(&file_header[field::type]);
    headers.file_size = load_u32(&file_header[field::file_size]);
    headers.pixel_offset = load_u32(&file_header[field::pixel_offset]);
    headers.header_size = load_u32(info(field::header_size));
    headers.width = load_i32(info(field::width));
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

headers_block encode_headers(const saved_header_fields& fields) noexcept {
    headers_block block{};
    std::uint8_t* bytes = block.data();
    store_u16(bytes + field::type, bmp_signature);
    store_u32(bytes + field::file_size, fields.file_size);
    store_u32(bytes + field::pixel_offset, fields.pixel_offset);
    store_u32(bytes + field::header_size, info_header_bytes);
    store_u32(bytes + field::width, static_cast<std::uint32_t>(fields.width));
    store_u32(bytes + field::height, static_cast<std::uint32_t>(fields.height));
    store_u16(bytes + field::planes, 1);
    store_u16(bytes + field::bit_count, fields.bit_count);
    store_u32(bytes + field::x_pixels_per_metre,
              static_cast<std::uint32_t>(fields.pixels_per_metre));
    store_u32(bytes + field::y_pixels_per_metre,
              static_cast<std::uint32_t>(fields.pixels_per_metre));
    store_u32(bytes + field::colours_used, fields.colours_used);
    return block;
}

}  // namespace tavbmp

// read_BMP_description: what the converting reader finds in a file's
// headers and palette, every field as the file states it.
#include <algorithm>
#include <cstring>
#include <limits>

#include "frame/last_error_kept.h"
#include "frame/status.h"
#include "image/bit_fields.h"
#include "read/image_description.h"
#include "read/image_readers.h"
#include "read/input_source.h"
#include "read/palette_reader.h"

namespace tavbmp {

namespace {

// The masks the reader decodes with, red, green, blue, alpha: a bit-field
// file's own (plain 16- and 32-bit files have theirs implied), 24-bit
// pixels' bytes as masks, none for palette files.
void describe_masks(const image_description& image, bmp_description& description) noexcept {
    channel_masks masks{};
    switch (image.coding) {
        case pixel_coding::fields: masks = image.masks; break;
        case pixel_coding::bgr_24:
        case pixel_coding::rle24: masks = masks_of_32_bit_rgb; break;
        case pixel_coding::indices:
        case pixel_coding::rle8:
        case pixel_coding::rle4: break;
    }
    description.masks[0] = masks.red;
    description.masks[1] = masks.green;
    description.masks[2] = masks.blue;
    description.masks[3] = masks.alpha;
    description.has_alpha = masks.alpha != 0 ? 1 : 0;
}

// An embedded or linked profile: where it starts in the file, which the
// header counts from its own start. None (0, 0) unless the colour space
// names one, it has bytes, and its offset fits 32 bits from the file's start.
void describe_profile(const bmp_headers& headers, bmp_description& description) noexcept {
    constexpr std::uint32_t linked = 0x4C494E4B;    // 'LINK'
    constexpr std::uint32_t embedded = 0x4D424544;  // 'MBED'
    const std::uint64_t offset = std::uint64_t{file_header_bytes} + headers.profile_data;
    const bool named = headers.colour_space == linked || headers.colour_space == embedded;
    if (named && headers.profile_size > 0 && headers.profile_data > 0 &&
        offset <= std::numeric_limits<std::uint32_t>::max()) {
        description.profile_offset = static_cast<std::uint32_t>(offset);
        description.profile_size = headers.profile_size;
    }
}

// The description, filled in a copy so that the caller's is written only on success.
bmp_status describe_source(input_source& source, bmp_description* description) noexcept {
    bmp_headers headers{};
    image_description image{};
    if (!read_image_description(source, headers, image)) {
        return status_format_error;
    }
    bmp_description described{};
    described.size = description->size;
    described.width = image.width;
    described.height = image.height;
    described.top_down = image.top_down ? 1 : 0;
    described.bits_per_pixel = image.bits_per_pixel;
    described.compression = static_cast<std::int32_t>(headers.compression);
    described.info_header_size = static_cast<std::int32_t>(headers.header_size);
    described.x_pixels_per_metre = headers.x_pixels_per_metre;
    described.y_pixels_per_metre = headers.y_pixels_per_metre;
    if (holds_palette_indices(image.coding)) {
        // A file that ends inside its palette supplies the entries it holds whole.
        palette_table palette{};
        std::uint32_t entries = 0;
        read_palette(source, image.layout, palette, &entries);
        described.palette_entries = static_cast<std::int32_t>(entries);
        // Blue, green, red and a reserved byte of 0 for each entry supplied.
        std::uint8_t* entry_bytes = described.palette[0];
        for (std::uint32_t i = 0; i < entries; ++i, entry_bytes += 4) {
            const palette_entry& entry = palette.at(i);
            entry_bytes[0] = entry.blue;
            entry_bytes[1] = entry.green;
            entry_bytes[2] = entry.red;
        }
    }
    describe_masks(image, described);
    described.color_space = headers.colour_space;
    describe_profile(headers, described);
    if (!source.close()) {
        return status_read_error;
    }
    *description = described;
    return status_ok;
}

// What a caller's struct must hold: this version's fields. A later version
// may grow it; an older caller's smaller one is refused, never overrun.
bool description_usable(const bmp_description* description) noexcept {
    return description != nullptr &&
           description->size >= static_cast<std::int32_t>(sizeof(bmp_description));
}

}  // namespace

bmp_status read_description_of_file(platform::file_name name,
                                    bmp_description* description) noexcept {
    const last_error_kept kept;
    if (!description_usable(description)) {
        return status_format_error;
    }
    input_source source;
    // The longest headers, their masks and the largest palette, in one read.
    constexpr std::uint32_t longest_start =
        file_header_bytes + largest_info_header_bytes + 16 + palette_capacity * palette_entry_bytes;
    if (!source.open_file(name, longest_start)) {
        return status_file_error;
    }
    return describe_source(source, description);
}

bmp_status read_description_of_memory(const std::uint8_t* data, std::size_t size,
                                      bmp_description* description) noexcept {
    const last_error_kept kept;
    if (!description_usable(description) || (data == nullptr && size > 0)) {
        return status_format_error;
    }
    input_source source;
    source.open_memory(data, size);
    return describe_source(source, description);
}

}  // namespace tavbmp

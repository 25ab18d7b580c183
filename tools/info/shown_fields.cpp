/*
 * Gathers the header fields for a report from one of two places. When there is a description,
 * described_fields copies it and the other two arguments are not looked at. Otherwise the record
 * and the stored fields fill the five basic fields as far as they are known, and the rest stays
 * nullopt.
 */
#include "shown_fields.h"

namespace tavbmp::info {

namespace {

// Windows' fourth header and later ones hold a colour space; the description
// gives 0 for shorter ones, which would read as calibrated RGB.
constexpr std::int32_t colour_space_header_bytes = 108;
constexpr std::size_t resolution_bytes = 4;

shown_fields described_fields(const bmp_description& description) {
    shown_fields shown;
    shown.width = description.width;
    // The description gives the direction apart from the height. It is put back as the sign:
    // height 5 with top_down set becomes -5.
    shown.height = description.top_down != 0 ? -description.height : description.height;
    shown.depth = description.bits_per_pixel;
    shown.compression = static_cast<std::uint32_t>(description.compression);
    const auto header_size = static_cast<std::uint32_t>(description.info_header_size);
    shown.header_size = header_size;
    // The description gives 0 for the resolutions an OS/2 header lacks.
    if (header_holds(header_size, x_resolution_offset, resolution_bytes)) {
        shown.x_pixels_per_metre = description.x_pixels_per_metre;
    }
    // This field ends at byte 46, so it needs a header of 32 bytes (14 + 32 = 46). The horizontal
    // one ends at 42 and needs 28.
    if (header_holds(header_size, y_resolution_offset, resolution_bytes)) {
        shown.y_pixels_per_metre = description.y_pixels_per_metre;
    }
    shown.palette_entries = description.palette_entries;
    shown.masks = {description.masks[0], description.masks[1], description.masks[2],
                   description.masks[3]};
    shown.has_alpha = description.has_alpha != 0;
    if (description.info_header_size >= colour_space_header_bytes) {
        shown.colour_space = description.color_space;
    }
    // Set even when the size is 0, so readers must test the size.
    shown.profile = colour_profile{description.profile_offset, description.profile_size};
    return shown;
}

}  // namespace

shown_fields choose_shown_fields(const description_results& described,
                                 const library_results& results, const stored_fields& stored) {
    if (described.description) {
        return described_fields(*described.description);
    }
    shown_fields shown;
    // Without a record these three stay nullopt.
    if (results.info) {
        shown.width = results.info->width;
        shown.height = results.info->height;
        shown.depth = results.info->bits_per_pixel;
    }
    shown.header_size = stored.header_size;
    shown.compression = stored.compression;
    return shown;
}

}  // namespace tavbmp::info

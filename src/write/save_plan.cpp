#include "write/save_plan.h"

#include <limits>

#include "image/resolution.h"
#include "image/row_sizes.h"

namespace tavbmp {

namespace {

std::uint32_t palette_entries_saved(int depth) noexcept {
    return depth == 1 ? 2 : depth == 8 ? 256 : 0;
}

}  // namespace

bool plan_save(int depth, std::int32_t width, std::int32_t height, std::int32_t dots_per_inch,
               save_plan& plan) noexcept {
    if ((depth != 1 && depth != 8 && depth != 24) || width < 0 || height < 0) {
        return false;
    }
    const std::int64_t pixels_per_metre = dpi_to_ppm(dots_per_inch);
    const std::int64_t file_row = file_row_bytes(depth, width);
    const std::uint32_t entries = palette_entries_saved(depth);
    const std::uint32_t pixel_offset = headers_bytes + entries * palette_entry_bytes;
    const std::int64_t file_size = pixel_offset + file_row * height;
    if (!fits_int32(pixels_per_metre) || file_size > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    plan.depth = depth;
    plan.width = width;
    plan.height = height;
    plan.header = encode_headers({static_cast<std::uint32_t>(file_size), pixel_offset, width,
                                  height, static_cast<std::uint16_t>(depth),
                                  static_cast<std::int32_t>(pixels_per_metre), entries});
    plan.palette_bytes = entries * palette_entry_bytes;
    plan.file_row_bytes = static_cast<std::uint32_t>(file_row);
    plan.pixel_row_bytes = static_cast<std::uint32_t>(pixel_bytes(depth, width));
    return true;
}

saved_palette make_saved_palette(int depth) noexcept {
    saved_palette palette{};
    if (depth == 1) {
        // Entry 0 black, entry 1 white: a file bit of 0 is black.
        palette[4] = palette[5] = palette[6] = 255;
        return palette;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = grey;
    }
    return palette;
}

}  // namespace tavbmp

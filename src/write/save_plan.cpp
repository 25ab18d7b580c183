#include "write/save_plan.h"

#include <cstring>
#include <limits>

#include "image/resolution.h"
#include "image/row_conversions.h"
#include "image/row_sizes.h"

namespace tavbmp {

namespace {

std::uint32_t palette_entries_saved(int depth) noexcept {
    return depth == 1 ? 2 : depth == 8 ? 256 : 0;
}

}  // namespace

bool plan_save(const save_request& request, save_plan& plan) noexcept {
    const int depth = request.bits_per_pixel;
    const std::int32_t width = request.width;
    const std::int32_t height = request.height;
    if ((depth != 1 && depth != 8 && depth != 24) || width < 0 || height < 0) {
        return false;
    }
    // Without pixels only an image with no pixel to read can be saved.
    if (request.pixels == nullptr && width > 0 && height > 0) {
        return false;
    }
    const std::int64_t pixels_per_metre = dpi_to_ppm(request.dots_per_inch);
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
    plan.file_bytes = static_cast<std::uint32_t>(file_size);
    return true;
}

void fill_file_rows(const save_plan& plan, const std::uint8_t* pixels, std::int32_t stride,
                    std::int32_t last_row, std::int32_t row_count,
                    std::uint8_t* destination) noexcept {
    const auto file_row = static_cast<std::ptrdiff_t>(plan.file_row_bytes);
    // A row's 1 to 3 bytes of padding end its last 4-byte word: that word is
    // zeroed first, with one fixed-size store instead of a call per row, and
    // the row's pixel bytes then cover the part of it they own.
    if (plan.file_row_bytes > plan.pixel_row_bytes) {
        constexpr std::uint32_t zero_word = 0;
        std::uint8_t* last_word = destination + file_row - sizeof zero_word;
        for (std::int32_t r = 0; r < row_count; ++r) {
            std::memcpy(last_word + r * file_row, &zero_word, sizeof zero_word);
        }
    }
    if (row_count <= 0) {
        return;
    }
    // The rows are visited in the caller's order, the batch's top row (its
    // last file row) first, so the caller's buffer is read forward and the
    // file rows are written from the last one back: walking a large buffer
    // row by row backwards cost more when reading it than when writing it.
    const std::uint8_t* source = caller_row(pixels, last_row - row_count + 1, stride);
    std::uint8_t* last_file_row = destination + (row_count - 1) * file_row;
    if (plan.depth == 1) {
        // Callers give 1 = black; the file's palette has black at entry 0.
        transfer_mono_rows(source, stride, last_file_row, -file_row, plan.width, row_count, true);
    } else {
        copy_rows(source, stride, last_file_row, -file_row, plan.pixel_row_bytes, row_count);
    }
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

#include "write/save_plan.h"

#include <cstring>
#include <limits>

#include "image/layout_rows.h"
#include "image/resolution.h"
#include "image/row_conversions.h"
#include "image/row_sizes.h"

namespace tavbmp {

namespace {

struct file_format {
    int depth;
    std::uint32_t palette_entries;
    int caller_pixel_bytes;  // 0: 1 bit
};

file_format file_format_of(saved_format format) noexcept {
    switch (format) {
        case saved_format::mono: return {1, 2, 0};
        case saved_format::gray: return {8, 256, 1};
        case saved_format::bgr:
        case saved_format::rgb: return {24, 0, 3};
        case saved_format::bgra:
        case saved_format::rgba: return {32, 0, 4};
        case saved_format::refused: break;
    }
    return {0, 0, 0};
}

// 32-bit files carry their masks: blue, green, red and alpha bytes in that
// order, the layout BGRA holds.
constexpr channel_masks bgra_masks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

}  // namespace

saved_format format_for_depth(std::int32_t bits_per_pixel) noexcept {
    switch (bits_per_pixel) {
        case 1: return saved_format::mono;
        case 8: return saved_format::gray;
        case 24: return saved_format::bgr;
        default: return saved_format::refused;
    }
}

bool plan_save(const save_request& request, save_plan& plan) noexcept {
    const file_format file = file_format_of(request.format);
    const std::int32_t width = request.width;
    const std::int32_t height = request.height;
    if (file.depth == 0 || width < 0 || height < 0) {
        return false;
    }
    // Without pixels only an image with no pixel to read can be saved.
    if (request.pixels == nullptr && width > 0 && height > 0) {
        return false;
    }
    const std::int64_t pixels_per_metre = dpi_to_ppm(request.dots_per_inch);
    const std::int64_t file_row = (std::int64_t{width} * file.depth + 31) / 32 * 4;
    const bool with_masks = file.depth == 32;
    const std::uint32_t header_bytes =
        headers_bytes + (with_masks ? v4_header_bytes - info_header_bytes : 0);
    const std::uint32_t pixel_offset = header_bytes + file.palette_entries * palette_entry_bytes;
    const std::int64_t file_size = pixel_offset + file_row * height;
    if (!fits_int32(pixels_per_metre) || file_size > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    plan.format = request.format;
    plan.width = width;
    plan.height = height;
    plan.header = encode_headers(
        {static_cast<std::uint32_t>(file_size), pixel_offset, width, height,
         static_cast<std::uint16_t>(file.depth), static_cast<std::int32_t>(pixels_per_metre),
         file.palette_entries, with_masks ? bgra_masks : channel_masks{},
         static_cast<std::uint32_t>(file_row * height)},
        &plan.header_bytes);
    plan.palette_bytes = file.palette_entries * palette_entry_bytes;
    plan.file_row_bytes = static_cast<std::uint32_t>(file_row);
    plan.pixel_row_bytes = static_cast<std::uint32_t>(
        file.caller_pixel_bytes == 0 ? (std::int64_t{width} + 7) / 8
                                     : std::int64_t{width} * file.caller_pixel_bytes);
    plan.file_bytes = static_cast<std::uint32_t>(file_size);
    return true;
}

bool rows_written_as_held(const save_plan& plan) noexcept {
    return plan.format == saved_format::gray || plan.format == saved_format::bgr ||
           plan.format == saved_format::bgra;
}

void fill_file_rows(const save_plan& plan, const std::uint8_t* pixels, std::int64_t stride,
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
    const auto source_stride = static_cast<std::ptrdiff_t>(stride);
    switch (plan.format) {
        case saved_format::mono:
            // Callers give 1 = black; the file's palette has black at entry 0.
            transfer_mono_rows(source, source_stride, last_file_row, -file_row, plan.width,
                               row_count, true);
            break;
        case saved_format::rgb:
        case saved_format::rgba: {
            const int pixel_bytes = plan.format == saved_format::rgb ? 3 : 4;
            for (std::int32_t r = 0; r < row_count; ++r) {
                swap_red_and_blue(source + r * source_stride, plan.width, pixel_bytes,
                                  last_file_row - r * file_row);
            }
            break;
        }
        default:
            copy_rows(source, source_stride, last_file_row, -file_row, plan.pixel_row_bytes,
                      row_count);
            break;
    }
}

saved_palette make_saved_palette(saved_format format) noexcept {
    saved_palette palette{};
    if (format == saved_format::mono) {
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

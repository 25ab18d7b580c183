#include "write/save_plan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "image/layout_rows.h"
#include "image/resolution.h"
#include "image/row_conversions.h"
#include "image/row_sizes.h"
#include "image/saved_rows.h"
#include "write/rle_encoder.h"

namespace tavbmp {

namespace {

struct file_format {
    int depth;
    std::uint32_t palette_entries;
    int caller_pixel_bytes;  // 0: 1 bit
};

file_format file_format_of(const save_request& request) noexcept {
    switch (request.format) {
        case saved_format::mono: return {1, 2, 0};
        case saved_format::gray: return {8, 256, 1};
        case saved_format::bgr:
        case saved_format::rgb: return {24, 0, 3};
        case saved_format::bgra:
        case saved_format::rgba: return {32, 0, 4};
        case saved_format::indexed:
            return {request.bits_per_index, static_cast<std::uint32_t>(request.palette_entries), 1};
        case saved_format::rgb_565:
        case saved_format::rgb_555: return {16, 0, layout_pixel_bytes(request.layout)};
        case saved_format::refused: break;
    }
    return {0, 0, 0};
}

// 32-bit files carry their masks: blue, green, red and alpha bytes in that
// order, the layout BGRA holds. 5-6-5 files carry theirs after the header.
constexpr channel_masks bgra_masks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
constexpr channel_masks masks_565{0xF800, 0x07E0, 0x001F, 0};

// A palette file's depth, entry count and coding, before its rows are read.
bool palette_file_usable(const save_request& request) noexcept {
    const std::int32_t bits = request.bits_per_index;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return false;
    }
    return request.palette != nullptr && request.palette_entries >= 1 &&
           request.palette_entries <= (1 << bits) &&
           (!request.run_length || bits == 4 || bits == 8);
}

// What the run-length codes of an image take: all of them, end of bitmap
// included, and one row at most.
struct coded_size {
    std::uint64_t total = rle_end_bytes;
    std::uint64_t largest_row = 0;
};

#if defined(__GNUC__)
// 16 bytes: one SSE2 or NEON register; plain scalar code elsewhere.
using byte_block = std::uint8_t __attribute__((vector_size(16)));

// Byte by byte, `largest` raised to `other` where that is larger. (By
// reference: a vector passed by value changes the ABI of a 32-bit x86 build
// without SSE, and GCC warns.)
inline void keep_larger(byte_block& largest, const byte_block& other) noexcept {
    largest = other > largest ? other : largest;
}

// The same with the 16 indices at `at`.
inline void keep_larger(byte_block& largest, const std::uint8_t* at) noexcept {
    byte_block next;
    std::memcpy(&next, at, sizeof next);
    keep_larger(largest, next);
}
#endif

// The largest of a row's indices, 64 at a time in four registers where the
// compiler has vector types (four, so that each waits on no other): a byte
// at a time, this check took twice as long as writing the file.
std::uint8_t largest_index(const std::uint8_t* indices, std::int32_t count) noexcept {
    std::int32_t x = 0;
    std::uint8_t largest = 0;
#if defined(__GNUC__)
    constexpr auto block = static_cast<std::int32_t>(sizeof(byte_block));
    if (count >= 4 * block) {
        byte_block first{};
        byte_block second{};
        byte_block third{};
        byte_block fourth{};
        for (; x + 4 * block <= count; x += 4 * block) {
            keep_larger(first, indices + x);
            keep_larger(second, indices + x + block);
            keep_larger(third, indices + x + 2 * block);
            keep_larger(fourth, indices + x + 3 * block);
        }
        keep_larger(first, second);
        keep_larger(third, fourth);
        keep_larger(first, third);
        for (std::int32_t k = 0; k < block; ++k) {
            largest = std::max(largest, static_cast<std::uint8_t>(first[k]));
        }
    }
#endif
    for (; x < count; ++x) {
        largest = std::max(largest, indices[x]);
    }
    return largest;
}

// Whether every index lies within the palette, and the size of the rows'
// codes when they are run-length coded. One pass over the rows does both.
bool scan_indices(const save_request& request, coded_size* coded) noexcept {
    // Indices are bytes: only a palette of 256 entries takes every one.
    const bool check = request.palette_entries < 256;
    if (!check && !request.run_length) {
        return true;  // nothing to read
    }
    const auto entries = static_cast<std::uint8_t>(request.palette_entries - 1);
    for (std::int32_t row = 0; row < request.height; ++row) {
        const std::uint8_t* indices = caller_row(request.pixels, row, request.stride);
        if (check && largest_index(indices, request.width) > entries) {
            return false;
        }
        if (request.run_length) {
            const std::uint64_t row_bytes =
                rle_row_bytes(indices, request.width, request.bits_per_index);
            coded->total += row_bytes;
            coded->largest_row = std::max(coded->largest_row, row_bytes);
        }
    }
    return true;
}

// What the file's rows take: stored rows, or their run-length codes.
bool rows_bytes(const save_request& request, std::int64_t file_row, std::uint64_t* bytes,
                coded_size* coded) noexcept {
    const bool empty = request.width == 0 || request.height == 0;
    *bytes = static_cast<std::uint64_t>(file_row * request.height);
    if (request.format != saved_format::indexed || empty) {
        return true;
    }
    if (!scan_indices(request, coded)) {
        return false;
    }
    if (request.run_length) {
        *bytes = coded->total;
    }
    return true;
}

std::uint32_t compression_of(const save_request& request) noexcept {
    if (request.format == saved_format::rgb_565) {
        return compression::bit_fields;
    }
    if (request.format != saved_format::indexed || !request.run_length) {
        return compression::none;
    }
    return request.bits_per_index == 8 ? compression::rle8 : compression::rle4;
}

void copy_palette(const save_request& request, const file_format& file, saved_palette& palette) {
    if (request.format == saved_format::indexed) {
        // The reserved byte of each entry is written as 0.
        for (std::uint32_t i = 0; i < file.palette_entries; ++i) {
            const std::uint8_t* entry = request.palette + i * palette_entry_bytes;
            std::copy_n(entry, 3, palette.begin() + i * palette_entry_bytes);
        }
        return;
    }
    if (request.format == saved_format::mono) {
        // Entry 0 black, entry 1 white: a file bit of 0 is black.
        palette[4] = palette[5] = palette[6] = 255;
        return;
    }
    // A grey ramp, entry i = (i, i, i).
    for (std::uint32_t i = 0; i < file.palette_entries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = grey;
    }
}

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
    const file_format file = file_format_of(request);
    const std::int32_t width = request.width;
    const std::int32_t height = request.height;
    if (file.depth == 0 || width < 0 || height < 0 ||
        (request.format == saved_format::indexed && !palette_file_usable(request))) {
        return false;
    }
    // Without pixels only an image with no pixel to read can be saved.
    if (request.pixels == nullptr && width > 0 && height > 0) {
        return false;
    }
    const std::int64_t pixels_per_metre = dpi_to_ppm(request.dots_per_inch);
    const std::int64_t file_row = (std::int64_t{width} * file.depth + 31) / 32 * 4;
    const bool with_v4 = file.depth == 32;
    const channel_masks masks = with_v4                                   ? bgra_masks
                                : request.format == saved_format::rgb_565 ? masks_565
                                                                          : channel_masks{};
    const std::uint32_t header_bytes = headers_bytes +
                                       (with_v4 ? v4_header_bytes - info_header_bytes : 0) +
                                       (request.format == saved_format::rgb_565 ? 3 * 4 : 0);
    const std::uint32_t pixel_offset = header_bytes + file.palette_entries * palette_entry_bytes;
    std::uint64_t data_bytes = 0;
    coded_size coded;
    if (!fits_int32(pixels_per_metre) || !rows_bytes(request, file_row, &data_bytes, &coded)) {
        return false;
    }
    const std::uint64_t file_size = pixel_offset + data_bytes;
    if (file_size > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    plan.format = request.format;
    plan.width = width;
    plan.height = height;
    const std::uint32_t compression = compression_of(request);
    saved_header_fields fields{static_cast<std::uint32_t>(file_size),
                               pixel_offset,
                               width,
                               height,
                               static_cast<std::uint16_t>(file.depth),
                               static_cast<std::int32_t>(pixels_per_metre),
                               file.palette_entries,
                               masks,
                               static_cast<std::uint32_t>(data_bytes)};
    fields.compression = compression;
    plan.header = encode_headers(fields, &plan.header_bytes);
    plan.palette_bytes = file.palette_entries * palette_entry_bytes;
    plan.file_row_bytes = static_cast<std::uint32_t>(file_row);
    plan.pixel_row_bytes = static_cast<std::uint32_t>(
        file.caller_pixel_bytes == 0 ? (std::int64_t{width} + 7) / 8
                                     : std::int64_t{width} * file.caller_pixel_bytes);
    plan.file_bytes = static_cast<std::uint32_t>(file_size);
    plan.palette = {};
    copy_palette(request, file, plan.palette);
    plan.bits_per_index = request.bits_per_index;
    plan.run_length = request.run_length;
    plan.largest_coded_row = static_cast<std::uint32_t>(coded.largest_row);  // within the file
    plan.layout = request.layout;
    return true;
}

bool rows_written_as_held(const save_plan& plan) noexcept {
    return plan.format == saved_format::gray || plan.format == saved_format::bgr ||
           plan.format == saved_format::bgra ||
           (plan.format == saved_format::indexed && plan.bits_per_index == 8 && !plan.run_length);
}

void fill_file_rows(const save_plan& plan, const std::uint8_t* pixels, std::int64_t stride,
                    std::int32_t last_row, std::int32_t row_count,
                    std::uint8_t* destination) noexcept {
    const auto file_row = static_cast<std::ptrdiff_t>(plan.file_row_bytes);
    // A row's 1 to 3 bytes of padding end its last 4-byte word: that word is
    // zeroed first, with one fixed-size store instead of a call per row, and
    // the row's pixel bytes then cover the part of it they own (all of it in
    // a row without padding).
    if (plan.file_row_bytes >= 4) {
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
        case saved_format::indexed:
            for (std::int32_t r = 0; r < row_count; ++r) {
                pack_indices(source + r * source_stride, plan.width, plan.bits_per_index,
                             last_file_row - r * file_row);
            }
            break;
        case saved_format::rgb_565:
        case saved_format::rgb_555:
            for (std::int32_t r = 0; r < row_count; ++r) {
                quantise_16_bit_row(source + r * source_stride, plan.width, plan.layout,
                                    plan.format == saved_format::rgb_565,
                                    last_file_row - r * file_row);
            }
            break;
        default:
            copy_rows(source, source_stride, last_file_row, -file_row, plan.pixel_row_bytes,
                      row_count);
            break;
    }
}

std::size_t fill_coded_row(const save_plan& plan, const std::uint8_t* pixels, std::int64_t stride,
                           std::int32_t row, std::uint8_t* destination) noexcept {
    return encode_rle_row(caller_row(pixels, row, stride), plan.width, plan.bits_per_index,
                          destination);
}

}  // namespace tavbmp

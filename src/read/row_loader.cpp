#include "read/row_loader.h"

#include <algorithm>
#include <cstring>

#include "frame/heap_block.h"
#include "image/palette.h"
#include "image/row_conversions.h"
#include "image/row_sizes.h"

namespace tavbmp {

static_assert(sizeof(palette_entry) == palette_entry_bytes);

bool shape_fits(const image_shape& shape) noexcept {
    if (shape.height <= 0) {
        return true;
    }
    if (shape.width < 0) {
        return false;
    }
    const std::int64_t caller_row = loaded_row_bytes(shape.depth, shape.width);
    return fits_int32(file_row_bytes(shape.depth, shape.width)) && fits_int32(caller_row) &&
           fits_int32(caller_row * shape.height);
}

namespace {

bool read_palette(input_file& file, const data_layout& layout, palette_table& palette) noexcept {
    if (!file.skip_to(layout.palette_start)) {
        return false;
    }
    // Entries past the table's 256 are skipped, never stored.
    const auto stored = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout.palette_entries, palette_capacity));
    if (!file.read_exact(palette.data(), stored * palette_entry_bytes)) {
        return false;
    }
    return file.skip_to(layout.palette_start + layout.palette_entries * palette_entry_bytes);
}

// The caller's buffer is top-down and the file bottom-up: the file's first
// row is the caller's last.
std::uint8_t* caller_row_start(std::uint8_t* pixels, std::int64_t row_bytes,
                               std::int32_t file_row_index, std::int32_t height) noexcept {
    return pixels + row_bytes * (height - 1 - file_row_index);
}

bool load_mono_rows(input_file& file, const palette_table& palette, const image_shape& shape,
                    std::uint8_t* pixels) noexcept {
    const auto file_row = static_cast<std::uint32_t>(file_row_bytes(1, shape.width));
    const std::int64_t caller_row = loaded_row_bytes(1, shape.width);
    heap_block row(file_row);
    if (!row) {
        return false;
    }
    // Callers get 1 = black; a palette whose entry 0 has no blue is taken as
    // black-first, so its bits are flipped.
    const bool invert = palette[0].blue == 0;
    for (std::int32_t r = 0; r < shape.height; ++r) {
        if (!file.read_exact(row.data(), file_row)) {
            return false;
        }
        std::uint8_t* destination = caller_row_start(pixels, caller_row, r, shape.height);
        if (invert) {
            invert_mono_row(row.data(), shape.width, destination);
        } else {
            std::memcpy(destination, row.data(), static_cast<std::size_t>(caller_row));
        }
    }
    return true;
}

bool load_indexed_rows(input_file& file, const palette_table& palette, const image_shape& shape,
                       std::uint8_t* pixels) noexcept {
    const auto file_row = static_cast<std::uint32_t>(file_row_bytes(shape.depth, shape.width));
    const std::int64_t caller_row = loaded_row_bytes(shape.depth, shape.width);
    heap_block row(file_row);
    if (!row) {
        return false;
    }
    for (std::int32_t r = 0; r < shape.height; ++r) {
        if (!file.read_exact(row.data(), file_row)) {
            return false;
        }
        expand_index_row(palette, shape.depth, row.data(), shape.width,
                         caller_row_start(pixels, caller_row, r, shape.height));
    }
    return true;
}

// 24-bit rows, padding included, have the caller's row size: read in place.
bool load_direct_rows(input_file& file, const image_shape& shape, std::uint8_t* pixels) noexcept {
    const std::int64_t caller_row = loaded_row_bytes(24, shape.width);
    for (std::int32_t r = 0; r < shape.height; ++r) {
        if (!file.read_exact(caller_row_start(pixels, caller_row, r, shape.height),
                             static_cast<std::uint32_t>(caller_row))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool load_pixels(input_file& file, const data_layout& layout, const image_shape& shape,
                 std::uint8_t* pixels) noexcept {
    palette_table palette{};
    if (shape.depth != 24 && !read_palette(file, layout, palette)) {
        return false;
    }
    if (shape.height <= 0 || shape.width == 0) {
        return true;
    }
    if (!file.skip_to(layout.rows_start)) {
        return false;
    }
    switch (shape.depth) {
        case 1: return load_mono_rows(file, palette, shape, pixels);
        case 4:
        case 8: return load_indexed_rows(file, palette, shape, pixels);
        default: return load_direct_rows(file, shape, pixels);
    }
}

}  // namespace tavbmp

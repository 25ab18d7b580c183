/*
 * Turns the bottom-up rows of a file into top-down rows in the caller's buffer. load_pixels reads
 * the palette, moves the source to the first row and picks a loader by depth. Each loader starts a
 * batch at its lowest caller row and steps upward by a negative row size, which turns the order
 * over without a second pass. Row sizes are narrowed without a check on the way, so the shape must
 * have passed shape_fits first.
 */
#include "read/row_loader.h"

#include "image/palette.h"
#include "image/row_conversions.h"
#include "image/row_sizes.h"
#include "read/palette_reader.h"
#include "read/row_batches.h"

namespace tavbmp {

bool shape_fits(const image_shape& shape) noexcept {
    // Without rows the width does not matter, so even a negative one passes here.
    if (shape.height <= 0) {
        return true;
    }
    if (shape.width < 0) {
        return false;
    }
    const std::int64_t caller_row = loaded_row_bytes(shape.depth, shape.width);
    // The row is checked before it is multiplied, so the 64-bit product cannot overflow. A 24-bit
    // image of 30000 by 30000 has rows of 90000 bytes, 2.7 billion in all, and is refused.
    return fits_int32(file_row_bytes(shape.depth, shape.width)) && fits_int32(caller_row) &&
           fits_int32(caller_row * shape.height);
}

std::int64_t placed_bytes(const image_shape& shape) noexcept {
    if (shape.width <= 0 || shape.height <= 0) {
        return 0;
    }
    return loaded_row_bytes(shape.depth, shape.width) * shape.height;
}

namespace {

// The caller's buffer is top-down and the file bottom-up: the file's first
// row is the caller's last.
std::uint8_t* caller_row_start(std::uint8_t* pixels, std::int64_t row_bytes,
                               std::int32_t file_row_index, std::int32_t height) noexcept {
    // With a height of 3, file row 0 goes to caller row 2 and file row 2 to caller row 0.
    return pixels + row_bytes * (height - 1 - file_row_index);
}

bool load_mono_rows(input_source& source, const palette_table& palette, const image_shape& shape,
                    std::uint8_t* pixels) noexcept {
    // Both fit an int32: shape_fits checked them.
    const auto file_row = static_cast<std::ptrdiff_t>(file_row_bytes(1, shape.width));
    const auto caller_row = static_cast<std::ptrdiff_t>(loaded_row_bytes(1, shape.width));
    // Callers get 1 = black; a palette whose entry 0 has no blue is taken as
    // black-first, so its bits are flipped.
    const bool invert = palette[0].blue == 0;
    // The unnamed last argument, the bytes of a row cut short, is dropped: only whole rows are
    // placed.
    return read_row_batches(
        source, file_row, shape.height,
        [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows, std::size_t) {
            transfer_mono_rows(batch, file_row,
                               caller_row_start(pixels, caller_row, first, shape.height),
                               -caller_row, shape.width, rows, invert);
        });
}

bool load_indexed_rows(input_source& source, const palette_table& palette, const image_shape& shape,
                       std::uint8_t* pixels) noexcept {
    const auto file_row = static_cast<std::ptrdiff_t>(file_row_bytes(shape.depth, shape.width));
    const auto caller_row = static_cast<std::ptrdiff_t>(loaded_row_bytes(shape.depth, shape.width));
    // Built once, before any row is read, and shared by all batches.
    const expansion_table table = make_expansion_table(palette, shape.depth, true);
    return read_row_batches(
        source, file_row, shape.height,
        [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows, std::size_t) {
            expand_index_rows(table, batch, file_row,
                              caller_row_start(pixels, caller_row, first, shape.height),
                              -caller_row, shape.width, rows);
        });
}

// 24-bit rows, padding included, have the caller's row size: each goes
// straight into its place in the caller's buffer, many rows per read.
bool load_direct_rows(input_source& source, const image_shape& shape,
                      std::uint8_t* pixels) noexcept {
    const auto caller_row = static_cast<std::ptrdiff_t>(loaded_row_bytes(24, shape.width));
    // A width of 681 gives rows of 2044 bytes, which are staged; 682 gives 2048, which are read in
    // place.
    if (caller_row < smallest_scattered_row) {
        return read_row_batches(
            source, caller_row, shape.height,
            [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows, std::size_t) {
                copy_rows(batch, caller_row,
                          caller_row_start(pixels, caller_row, first, shape.height), -caller_row,
                          static_cast<std::size_t>(caller_row), rows);
            });
    }
    std::int32_t rows_done = 0;
    std::size_t trailing_bytes = 0;
    // Passing the row size twice means no padding pieces, so up to 512 rows go in a read. Unlike
    // the staged paths, a read that fails may leave part of a row in the caller's buffer.
    return read_rows_in_place(source, caller_row, caller_row, shape.height,
                              {caller_row_start(pixels, caller_row, 0, shape.height), -caller_row},
                              &rows_done, &trailing_bytes);
}

}  // namespace

bool load_pixels(input_source& source, const data_layout& layout, const image_shape& shape,
                 std::uint8_t* pixels) noexcept {
    // An image without columns has no byte to read, not even its palette.
    if (shape.width == 0) {
        return true;
    }
    palette_table palette{};
    // This comes before the height test, so an unreadable palette fails the load even when there
    // are no rows.
    if (shape.depth != 24 && !read_palette(source, layout, palette)) {
        return false;
    }
    if (shape.height <= 0) {
        return true;
    }
    // The loaders read from wherever the source stands, so it must be at the first row by now.
    if (!source.skip_to(layout.rows_start)) {
        return false;
    }
    switch (shape.depth) {
        case 1: return load_mono_rows(source, palette, shape, pixels);
        case 4:
        case 8: return load_indexed_rows(source, palette, shape, pixels);
        // Any other depth would be read as 24-bit here, so callers must keep to the depths
        // is_loaded_depth accepts.
        default: return load_direct_rows(source, shape, pixels);
    }
}

}  // namespace tavbmp

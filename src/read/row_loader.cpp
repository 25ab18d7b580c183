#include "read/row_loader.h"

#include <algorithm>
#include <array>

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

std::int64_t placed_bytes(const image_shape& shape) noexcept {
    if (shape.width <= 0 || shape.height <= 0) {
        return 0;
    }
    return loaded_row_bytes(shape.depth, shape.width) * shape.height;
}

namespace {

bool read_palette(input_source& source, const data_layout& layout,
                  palette_table& palette) noexcept {
    if (!source.skip_to(layout.palette_start)) {
        return false;
    }
    // Entries past the table's 256 are skipped, never stored.
    const auto stored = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout.palette_entries, palette_capacity));
    if (!source.read_exact(palette.data(), stored * palette_entry_bytes)) {
        return false;
    }
    return source.skip_to(layout.palette_start + layout.palette_entries * palette_entry_bytes);
}

// The caller's buffer is top-down and the file bottom-up: the file's first
// row is the caller's last.
std::uint8_t* caller_row_start(std::uint8_t* pixels, std::int64_t row_bytes,
                               std::int32_t file_row_index, std::int32_t height) noexcept {
    return pixels + row_bytes * (height - 1 - file_row_index);
}

// Reads the rows in batches through the staging buffer and hands each batch
// to `convert`(batch, index of its first file row, rows in it). The rows of a
// batch that arrived whole are converted even when the file ends or fails
// within it; after the opening read, the file is never read past the last row.
template <class convert_batch>
bool load_staged_rows(input_source& source, const image_shape& shape,
                      convert_batch convert) noexcept {
    const std::int64_t file_row = file_row_bytes(shape.depth, shape.width);
    // The rows already held whole (a file's opening read, all of the bytes in
    // memory) are converted where they stand: a small image is all there and
    // needs no buffer.
    const auto held_rows = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(source.held_count()) / file_row, shape.height));
    const auto convert_held = [&] {
        convert(source.held(), 0, held_rows);
        source.consume(static_cast<std::size_t>(held_rows * file_row));
    };
    if (held_rows == shape.height || source.exhausted()) {
        convert_held();
        return held_rows == shape.height;
    }
    // The buffer comes first: without it, no row is placed.
    const auto rows_per_batch = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(load_staging_bytes / file_row, 1, shape.height - held_rows));
    heap_block staging(static_cast<std::size_t>(rows_per_batch * file_row));
    if (!staging) {
        return false;
    }
    convert_held();
    // Stepping by the rows actually taken keeps `first` within the height: a
    // fixed step could pass 2^31 - 1 on the last batch of a very tall image.
    for (std::int32_t first = held_rows, rows = 0; first < shape.height; first += rows) {
        rows = std::min(rows_per_batch, shape.height - first);
        std::uint32_t delivered = 0;
        const bool read_ok = source.read_exact(
            staging.data(), static_cast<std::uint32_t>(rows * file_row), &delivered);
        convert(staging.data(), first, static_cast<std::int32_t>(delivered / file_row));
        if (!read_ok) {
            return false;
        }
    }
    return true;
}

bool load_mono_rows(input_source& source, const palette_table& palette, const image_shape& shape,
                    std::uint8_t* pixels) noexcept {
    // Both fit an int32: shape_fits checked them.
    const auto file_row = static_cast<std::ptrdiff_t>(file_row_bytes(1, shape.width));
    const auto caller_row = static_cast<std::ptrdiff_t>(loaded_row_bytes(1, shape.width));
    // Callers get 1 = black; a palette whose entry 0 has no blue is taken as
    // black-first, so its bits are flipped.
    const bool invert = palette[0].blue == 0;
    return load_staged_rows(
        source, shape, [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows) {
            transfer_mono_rows(batch, file_row,
                               caller_row_start(pixels, caller_row, first, shape.height),
                               -caller_row, shape.width, rows, invert);
        });
}

bool load_indexed_rows(input_source& source, const palette_table& palette, const image_shape& shape,
                       std::uint8_t* pixels) noexcept {
    const auto file_row = static_cast<std::ptrdiff_t>(file_row_bytes(shape.depth, shape.width));
    const auto caller_row = static_cast<std::ptrdiff_t>(loaded_row_bytes(shape.depth, shape.width));
    const expansion_table table = make_expansion_table(palette, shape.depth, true);
    return load_staged_rows(
        source, shape, [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows) {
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
    if (caller_row < smallest_scattered_row) {
        return load_staged_rows(
            source, shape, [&](const std::uint8_t* batch, std::int32_t first, std::int32_t rows) {
                copy_rows(batch, caller_row,
                          caller_row_start(pixels, caller_row, first, shape.height), -caller_row,
                          static_cast<std::size_t>(caller_row), rows);
            });
    }
    std::array<platform::read_piece, rows_per_scattered_read> pieces;
    for (std::int32_t first = 0, rows = 0; first < shape.height; first += rows) {
        rows = std::min(rows_per_scattered_read, shape.height - first);
        platform::read_piece* piece = pieces.data();
        for (std::int32_t k = 0; k < rows; ++k) {
            piece[k] = {caller_row_start(pixels, caller_row, first + k, shape.height),
                        static_cast<std::uint32_t>(caller_row)};
        }
        std::uint64_t delivered = 0;
        if (!source.read_scattered(pieces.data(), static_cast<std::size_t>(rows), &delivered)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool load_pixels(input_source& source, const data_layout& layout, const image_shape& shape,
                 std::uint8_t* pixels) noexcept {
    // An image without columns has no byte to read, not even its palette.
    if (shape.width == 0) {
        return true;
    }
    palette_table palette{};
    if (shape.depth != 24 && !read_palette(source, layout, palette)) {
        return false;
    }
    if (shape.height <= 0) {
        return true;
    }
    if (!source.skip_to(layout.rows_start)) {
        return false;
    }
    switch (shape.depth) {
        case 1: return load_mono_rows(source, palette, shape, pixels);
        case 4:
        case 8: return load_indexed_rows(source, palette, shape, pixels);
        default: return load_direct_rows(source, shape, pixels);
    }
}

}  // namespace tavbmp

// How the readers take rows of uncompressed pixels from a source: many rows
// per read into a staging buffer, or, where the file's bytes are the
// caller's, straight into the caller's rows many rows per scattered read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/heap_block.h"
#include "read/input_source.h"

namespace tavbmp {

// Rows that need converting are read many at a time into one staging buffer
// of at most this size (or of one row, when a row is larger): few system
// calls, and a batch small enough to still be in the cache when it is
// converted.
inline constexpr std::int64_t load_staging_bytes = std::int64_t{256} * 1024;

// Rows of at least this size are read straight into the caller's buffer,
// this many pieces per scattered read; smaller rows cost the system more as
// pieces of a scattered read than as bytes copied out of the staging buffer.
inline constexpr std::int64_t smallest_scattered_row = 2048;
inline constexpr std::int32_t pieces_per_scattered_read = 512;

// Reads `row_count` rows of `file_row` bytes in batches through the staging
// buffer and hands each batch to `convert`(batch, index of its first file
// row, whole rows in it, bytes of the next row that arrived). The rows of a
// batch that arrived whole are converted even when the file ends or fails
// within it, with the bytes of the row it ended in (the last argument, 0
// otherwise); after the opening read, the file is never read past the last
// row. False when the file ends, a read fails or the buffer cannot be had.
template <class convert_batch>
bool read_row_batches(input_source& source, std::int64_t file_row, std::int32_t row_count,
                      convert_batch convert) noexcept {
    // The rows already held whole (a file's opening read, all of the bytes in
    // memory) are converted where they stand: a small image is all there and
    // needs no buffer.
    const auto held_rows = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(source.held_count()) / file_row, row_count));
    if (held_rows == row_count || source.exhausted()) {
        const std::size_t trailing =
            held_rows == row_count
                ? 0
                : source.held_count() - static_cast<std::size_t>(held_rows * file_row);
        convert(source.held(), 0, held_rows, trailing);
        source.consume(source.held_count());
        return held_rows == row_count;
    }
    // The buffer comes first: without it, no row is placed.
    const auto rows_per_batch = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(load_staging_bytes / file_row, 1, row_count - held_rows));
    heap_block staging(static_cast<std::size_t>(rows_per_batch * file_row));
    if (!staging) {
        return false;
    }
    convert(source.held(), 0, held_rows, 0);
    source.consume(static_cast<std::size_t>(held_rows * file_row));
    // Stepping by the rows actually taken keeps `first` within the count: a
    // fixed step could pass 2^31 - 1 on the last batch of a very tall image.
    for (std::int32_t first = held_rows, rows = 0; first < row_count; first += rows) {
        rows = std::min(rows_per_batch, row_count - first);
        std::uint32_t delivered = 0;
        const bool read_ok = source.read_exact(
            staging.data(), static_cast<std::uint32_t>(rows * file_row), &delivered);
        const auto whole_rows = static_cast<std::int32_t>(delivered / file_row);
        convert(staging.data(), first, whole_rows,
                read_ok ? 0 : static_cast<std::size_t>(delivered % file_row));
        if (!read_ok) {
            return false;
        }
    }
    return true;
}

// Where file row k goes in the caller's buffer.
struct row_placement {
    std::uint8_t* first_row;  // file row 0
    std::ptrdiff_t step;      // from file row k to k + 1: negative for bottom-up files
};

// Reads `row_count` rows of `file_row` bytes, the first `copied_bytes` of
// each straight into its place in the caller's buffer and the rest (the
// row's padding, when the caller's rows have no room for it) into a scratch
// block, many rows per scattered read. *rows_done and *trailing_bytes tell,
// either way, how many rows arrived whole and how many bytes of the next
// one arrived. False when the file ends or a read fails.
bool read_rows_in_place(input_source& source, std::int64_t file_row, std::int64_t copied_bytes,
                        std::int32_t row_count, const row_placement& placement,
                        std::int32_t* rows_done, std::size_t* trailing_bytes) noexcept;

}  // namespace tavbmp

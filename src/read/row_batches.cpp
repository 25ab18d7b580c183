/*
 * Sends file rows straight to their places in the caller's memory, with no staging copy. Each pass
 * of the loop lists the places in file order and has the source fill them with one scattered read.
 * The counts it leaves tell which rows hold file bytes when a read falls short.
 */
#include "read/row_batches.h"

#include <array>

#include "frame/platform.h"

namespace tavbmp {

bool read_rows_in_place(input_source& source, std::int64_t file_row, std::int64_t copied_bytes,
                        std::int32_t row_count, const row_placement& placement,
                        std::int32_t* rows_done, std::size_t* trailing_bytes) noexcept {
    *rows_done = 0;
    *trailing_bytes = 0;
    // The padding of every row lands in the same scratch bytes: never read.
    std::array<std::uint8_t, 4> padding;
    // Must not exceed 4, the size of the scratch block.
    const auto padding_bytes = static_cast<std::uint32_t>(file_row - copied_bytes);
    const std::int32_t pieces_per_row = padding_bytes > 0 ? 2 : 1;
    // A row's two pieces stay in one read: 256 padded rows fit, or 512 without padding.
    const std::int32_t rows_per_read = pieces_per_scattered_read / pieces_per_row;
    std::array<platform::read_piece, pieces_per_scattered_read> pieces;
    for (std::int32_t first = 0, rows = 0; first < row_count; first += rows) {
        rows = std::min(rows_per_read, row_count - first);
        platform::read_piece* piece = pieces.data();
        for (std::int32_t k = 0; k < rows; ++k) {
            *piece++ = {placement.first_row + (first + k) * placement.step,
                        static_cast<std::uint32_t>(copied_bytes)};
            if (padding_bytes > 0) {
                *piece++ = {padding.data(), padding_bytes};
            }
        }
        std::uint64_t delivered = 0;
        const bool read_ok = source.read_scattered(
            pieces.data(), static_cast<std::size_t>(piece - pieces.data()), &delivered);
        // Padding counts as delivered, so it is capped off: with 8-byte rows, 6 of them copied, 23
        // bytes make 2 whole rows and 6 trailing bytes, not 7.
        if (!read_ok) {
            const auto whole_rows =
                static_cast<std::int32_t>(delivered / static_cast<std::uint64_t>(file_row));
            *rows_done = first + whole_rows;
            *trailing_bytes = static_cast<std::size_t>(
                std::min<std::uint64_t>(delivered % static_cast<std::uint64_t>(file_row),
                                        static_cast<std::uint64_t>(copied_bytes)));
            return false;
        }
        *rows_done = first + rows;
    }
    return true;
}

}  // namespace tavbmp

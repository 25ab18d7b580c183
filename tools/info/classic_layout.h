// What read_BMP_file does with a file read_BMP_header takes, as the library's
// documentation states it: the depths it loads, the rows of the file and of
// the caller's buffer, and where it looks for the palette and the rows. Only
// to explain a verdict (which part of a file cut short is missing, which
// limit a refused image passes): the verdicts are the library's own.
#pragma once

#include <cstdint>
#include <optional>

#include "stored_fields.h"
#include "tavbmp.h"

namespace tavbmp::info {

bool is_loaded_depth(int depth) noexcept;

// Bytes of one row of a loaded depth in the file, padded to 4 bytes, and in
// the buffer read_BMP_file fills (packed mono rows at depth 1, padded BGR
// rows otherwise). In 64 bits: no int32 width overflows them.
std::int64_t file_row_bytes(int depth, std::int64_t width) noexcept;
std::int64_t buffer_row_bytes(int depth, std::int64_t width) noexcept;

// Where read_BMP_file reads a file's palette and rows. The palette starts
// right after the information header; depth 1 reads two entries, depths 4
// and 8 the colours used or the full table. A pixel offset past the
// palette's start moves the rows there (the palette keeps the entries that
// fit before them); any other offset is ignored and the rows follow the
// palette.
struct classic_extent {
    std::uint64_t palette_entries;
    std::uint64_t palette_end;  // the palette's start at depth 24
    std::uint64_t rows_start;
    std::int64_t file_row_bytes;  // 0 without columns
    std::uint64_t rows_end;       // rows_start when there are no rows
};

// For the record of a loaded depth; nullopt when a stored field it needs is
// unknown (a file that changed after read_BMP_header read it).
std::optional<classic_extent> classic_extent_of(const bmp_info& record,
                                                const stored_fields& stored) noexcept;

}  // namespace tavbmp::info

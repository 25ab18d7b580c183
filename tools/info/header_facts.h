// What the headers of a file say, read with the library's own header parser
// (the 54 header bytes and the file's size, never the whole file), and where
// the library will look for the palette and the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/bmp_layout.h"
#include "read/data_layout.h"
#include "read/header_parser.h"

namespace tavbmp::info {

struct header_facts {
    bool opened = false;
    header_outcome outcome = header_outcome::file_header_unreadable;
    bmp_headers headers{};  // see read_headers for which fields each outcome fills
    std::optional<std::uint64_t> file_size;
};

header_facts read_header_facts(const std::string& name);

// The file header was read: signature, stored size, pixel offset, header size.
bool file_header_known(const header_facts& facts) noexcept;
// The information header is one the library reads, so its fields mean what they say.
bool info_fields_known(const header_facts& facts) noexcept;

bool is_loaded_depth(int depth) noexcept;

// Where the palette and the rows end, for a file whose fields are known.
struct data_extent {
    data_layout layout;
    std::uint64_t palette_end;  // palette_start when the depth takes no palette
    std::int64_t file_row_bytes;
    std::uint64_t rows_end;  // rows_start when no row is read
};
data_extent extent_of(const bmp_headers& headers) noexcept;

// Palette entries the file holds before its rows, counting only whole ones
// that lie inside the file.
std::uint64_t palette_entries_present(const header_facts& facts) noexcept;

}  // namespace tavbmp::info

/*
 * Reads a file's headers into a record, then answers questions from that record alone: which
 * fields can be relied on, where palette and rows end, and how many palette entries are present.
 * Only the first step touches the file. The record may come from a failed read, so the outcome has
 * to be checked before the header fields are used.
 */
#include "header_facts.h"

#include <algorithm>

#include "image/row_sizes.h"
#include "read/input_source.h"
#include "system.h"

namespace tavbmp::info {

header_facts read_header_facts(const std::string& name) {
    header_facts facts;
    input_source file;
    // The two headers, as the header query reads them.
    facts.opened = file.open_file({name.c_str(), nullptr}, headers_bytes);
    if (facts.opened) {
        facts.outcome = read_headers(file, facts.headers);
        facts.file_size = file_size_of(name);
        file.close();
    }
    return facts;
}

// An old header passes here but not in info_fields_known.
bool file_header_known(const header_facts& facts) noexcept {
    return facts.opened &&
           (facts.outcome == header_outcome::ok || facts.outcome == header_outcome::compressed ||
            facts.outcome == header_outcome::old_header);
}

bool info_fields_known(const header_facts& facts) noexcept {
    return facts.opened &&
           (facts.outcome == header_outcome::ok || facts.outcome == header_outcome::compressed);
}

bool is_loaded_depth(int depth) noexcept {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

data_extent extent_of(const bmp_headers& headers) noexcept {
    data_extent extent{};
    extent.layout = locate_data(headers);
    const int depth = headers.bit_count;
    const bool takes_palette = depth == 1 || depth == 4 || depth == 8;
    extent.palette_end = extent.layout.palette_start +
                         (takes_palette ? extent.layout.palette_entries * palette_entry_bytes : 0);
    extent.file_row_bytes = is_loaded_depth(depth) ? file_row_bytes(depth, headers.width) : 0;
    // A negative height converted to an unsigned type would become a huge count, so without this
    // test rows_end would be meaningless. The widening to 64 bits comes before the multiplication.
    const bool reads_rows = headers.width > 0 && headers.height > 0;
    extent.rows_end =
        extent.layout.rows_start + (reads_rows ? static_cast<std::uint64_t>(extent.file_row_bytes) *
                                                     static_cast<std::uint64_t>(headers.height)
                                               : 0);
    return extent;
}

std::uint64_t palette_entries_present(const header_facts& facts) noexcept {
    if (!info_fields_known(facts)) {
        return 0;
    }
    const data_layout layout = locate_data(facts.headers);
    // Depths without a palette may still carry one before their pixel offset.
    std::uint64_t entries = layout.palette_entries;
    // For a depth such as 16, the count comes from the gap between palette start and rows start,
    // with a partial last entry dropped by the division.
    if (!is_loaded_depth(facts.headers.bit_count) || facts.headers.bit_count == 24) {
        entries = (layout.rows_start - layout.palette_start) / palette_entry_bytes;
    }
    if (facts.file_size) {
        // The comparison keeps the unsigned subtraction from wrapping: with a palette start of 54
        // and a file of 50 bytes, the room is 0. When the file size is unknown, the count stays
        // unclamped.
        const std::uint64_t room =
            *facts.file_size > layout.palette_start ? (*facts.file_size - layout.palette_start) : 0;
        entries = std::min(entries, room / palette_entry_bytes);
    }
    return entries;
}

}  // namespace tavbmp::info

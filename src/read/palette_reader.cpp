/*
 * Moves the source to the palette, stores the entries that arrive whole, counts them, then moves
 * past the stored palette. The steps run in file order because the source only goes forward.
 */
#include "read/palette_reader.h"

#include <algorithm>
#include <array>

namespace tavbmp {

static_assert(sizeof(palette_entry) == palette_entry_bytes);

bool read_palette(input_source& source, const data_layout& layout, palette_table& palette,
                  std::uint32_t* entries_read) noexcept {
    std::uint32_t whole_entries = 0;
    if (entries_read != nullptr) {
        *entries_read = 0;
    }
    if (!source.skip_to(layout.palette_start)) {
        return false;
    }
    // The table's size caps the read: of 300 four-byte entries 256 are stored, and the last skip
    // passes the other 176 bytes.
    const auto stored = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout.palette_entries, palette_capacity));
    std::uint32_t delivered = 0;
    bool complete = false;
    if (layout.entry_bytes == palette_entry_bytes) {
        // Four-byte entries are the table's own: they go straight into it.
        complete = source.read_exact(palette.data(), stored * palette_entry_bytes, &delivered);
        whole_entries = delivered / palette_entry_bytes;
    } else {
        // Three-byte entries cannot land in the four-byte table directly, so they are staged here
        // and widened with a zero fourth byte.
        std::array<std::uint8_t, palette_capacity * os2_palette_entry_bytes> entries;
        complete = source.read_exact(entries.data(), stored * os2_palette_entry_bytes, &delivered);
        // The division drops an entry cut short: 10 bytes delivered give 3 whole entries.
        whole_entries = delivered / os2_palette_entry_bytes;
        for (std::uint32_t i = 0; i < whole_entries; ++i) {
            const std::uint8_t* entry = entries.data() + i * os2_palette_entry_bytes;
            palette[i] = {entry[0], entry[1], entry[2], 0};
        }
    }
    if (entries_read != nullptr) {
        *entries_read = whole_entries;
    }
    // After a short read the skip is not tried, and the result is false even though whole entries
    // were stored.
    return complete &&
           source.skip_to(layout.palette_start + layout.palette_entries * layout.entry_bytes);
}

}  // namespace tavbmp

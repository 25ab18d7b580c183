#include "read/palette_reader.h"

#include <algorithm>
#include <array>

namespace tavbmp {

static_assert(sizeof(palette_entry) == palette_entry_bytes);

bool read_palette(input_source& source, const data_layout& layout,
                  palette_table& palette) noexcept {
    if (!source.skip_to(layout.palette_start)) {
        return false;
    }
    const auto stored = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout.palette_entries, palette_capacity));
    if (layout.entry_bytes == palette_entry_bytes) {
        // Four-byte entries are the table's own: they go straight into it.
        if (!source.read_exact(palette.data(), stored * palette_entry_bytes)) {
            return false;
        }
    } else {
        std::array<std::uint8_t, palette_capacity * os2_palette_entry_bytes> entries;
        if (!source.read_exact(entries.data(), stored * os2_palette_entry_bytes)) {
            return false;
        }
        for (std::uint32_t i = 0; i < stored; ++i) {
            const std::uint8_t* entry = entries.data() + i * os2_palette_entry_bytes;
            palette[i] = {entry[0], entry[1], entry[2], 0};
        }
    }
    return source.skip_to(layout.palette_start + layout.palette_entries * layout.entry_bytes);
}

}  // namespace tavbmp

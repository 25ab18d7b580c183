// Reads a file's palette into the 256-entry table, for every reader.
#pragma once

#include "image/palette.h"
#include "read/data_layout.h"
#include "read/input_source.h"

namespace tavbmp {

// Moves to the palette and reads its entries (3- or 4-byte ones, as the
// layout says); entries past the table's 256 are skipped, never stored, and
// entries the file does not hold stay as they are in `palette`. The source
// then stands after the palette. False when the file ends or a read fails;
// either way *entries_read, where asked for, counts the entries stored whole.
bool read_palette(input_source& source, const data_layout& layout, palette_table& palette,
                  std::uint32_t* entries_read = nullptr) noexcept;

}  // namespace tavbmp

// A palette as it stands in the file: up to 256 entries of blue, green, red
// and a reserved byte.
#pragma once

#include <array>
#include <cstdint>

namespace tavbmp {

inline constexpr int palette_capacity = 256;

struct palette_entry {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t reserved;
};

// Entries the file does not supply stay zero: black.
using palette_table = std::array<palette_entry, palette_capacity>;

}  // namespace tavbmp

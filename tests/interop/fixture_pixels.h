// The formulas every fixture in tests/data/ was drawn from, the same ones as
// in tests/data/make_fixtures.py, and the bytes read_BMP_file must deliver for
// them. x counts from the left, y from the top.
#pragma once

#include <cstdint>
#include <ostream>

namespace tavbmp::interop {

enum class pixel_formula { mono, grey, palette16, palette64, rgb };

struct colour {
    std::uint8_t red, green, blue;
    bool operator==(const colour&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const colour& c) {
    return out << "(red " << int{c.red} << ", green " << int{c.green} << ", blue " << int{c.blue}
               << ")";
}

inline bool is_black(int x, int y) {
    return (x * x + 3 * y) % 5 < 2;
}

inline std::uint8_t grey_level(int x, int y) {
    return static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
}

// Colour number k of the palette images; distinct for k < 256.
inline colour palette_colour(int k) {
    return {static_cast<std::uint8_t>(k * 53 % 256), static_cast<std::uint8_t>((k * 97 + 31) % 256),
            static_cast<std::uint8_t>((k * 151 + 11) % 256)};
}

inline colour rgb_colour(int x, int y) {
    return {static_cast<std::uint8_t>((x * 40 + y * 7) % 256),
            static_cast<std::uint8_t>((y * 50 + x * 3) % 256),
            static_cast<std::uint8_t>(((x + y) * 29 + 17) % 256)};
}

inline colour colour_at(pixel_formula formula, int x, int y) {
    switch (formula) {
        case pixel_formula::mono: return is_black(x, y) ? colour{0, 0, 0} : colour{255, 255, 255};
        case pixel_formula::grey: {
            const std::uint8_t g = grey_level(x, y);
            return {g, g, g};
        }
        case pixel_formula::palette16: return palette_colour((x * 3 + y * 5) % 16);
        case pixel_formula::palette64: return palette_colour((x * 7 + y * 11) % 64);
        case pixel_formula::rgb: break;
    }
    return rgb_colour(x, y);
}

}  // namespace tavbmp::interop

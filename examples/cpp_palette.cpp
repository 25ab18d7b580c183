// Loads a palette BMP file (1, 2, 4 or 8 bits, plain or run-length coded) as
// its indices and palette, counts the pixels of each entry, and saves it run-
// length coded at the smallest depth that holds the palette (RLE4 or RLE8; a
// palette of two entries at 1 bit).
// Usage: cpp_palette IN.bmp OUT.bmp
#include <array>
#include <cstdio>
#include <tavbmp.hpp>

int main(int argc, char** argv) {
    tavbmp::image picture;  // one byte a pixel, tight rows, and picture.palette
    if (argc != 3 || tavbmp::load(argv[1], picture, tavbmp::pixel_layout::index) != BMP_OK) {
        return 1;  // -3 for a file without a palette
    }
    std::array<long, 256> pixels_of{};
    for (const std::uint8_t index : picture.pixels) {
        ++pixels_of[index];
    }
    for (std::size_t k = 0; k < picture.palette.size(); ++k) {
        const tavbmp::palette_entry& entry = picture.palette[k];
        std::printf("%3zu: red %3d, green %3d, blue %3d: %ld pixels\n", k, entry.red, entry.green,
                    entry.blue, pixels_of[k]);
    }
    // Two entries stay at 1 bit, uncompressed: Pillow reads the pixels of a
    // palette of black then white as 1 bit each, whatever the file's depth.
    const tavbmp::indexed_format format{.run_length = picture.palette.size() > 2};
    // An index past the palette cannot be saved: -1, and no file.
    return tavbmp::save(argv[2], picture, format) == BMP_OK ? 0 : 1;
}

// Loads any BMP file (RLE, 16 or 32 bits, top-down rows, OS/2 headers) as
// RGBA, counts its transparent pixels and saves it as a 32-bit BMP with alpha.
// Usage: cpp_load_any IN.bmp OUT.bmp
#include <cstdio>
#include <tavbmp.hpp>

int main(int argc, char** argv) {
    tavbmp::image picture;  // rows of width * 4 bytes: red, green, blue, alpha
    if (argc != 3 || tavbmp::load(argv[1], picture, tavbmp::pixel_layout::rgba) != BMP_OK) {
        return 1;
    }
    long transparent = 0;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t(y) * picture.stride;
        for (std::int32_t x = 0; x < picture.width; ++x) {
            transparent += row[4 * x + 3] == 0 ? 1 : 0;
        }
    }
    std::printf("%d x %d, %ld transparent pixels\n", picture.width, picture.height, transparent);
    return tavbmp::save(argv[2], picture) == BMP_OK ? 0 : 1;  // 32 bits with an alpha mask
}

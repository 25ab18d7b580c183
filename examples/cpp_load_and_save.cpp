// Loads a BMP file, takes it through memory and saves it again.
// Usage: cpp_load_and_save IN.bmp OUT.bmp
#include <tavbmp.hpp>

int main(int argc, char** argv) {
    tavbmp::image picture;  // width, height, depth, resolution, stride, layout, pixels
    if (argc != 3 || tavbmp::load(argv[1], picture) != BMP_OK) {
        return 1;
    }
    // picture.layout is mono for 1-bit files, bgr for 4-, 8- and 24-bit ones;
    // row y starts at picture.pixels.data() + y * picture.stride.
    std::vector<std::uint8_t> file_bytes;  // the BMP file save would write, in memory
    if (tavbmp::encode(picture, file_bytes) != BMP_OK ||
        tavbmp::decode(file_bytes, picture) != BMP_OK) {
        return 1;
    }
    return tavbmp::save(argv[2], picture) == BMP_OK ? 0 : 1;  // mono at depth 1, bgr at 24
}

// Loads a BMP file and saves it again. Usage: cpp_load_and_save IN.bmp OUT.bmp
#include <cstdio>

#include <tavbmp.hpp>

int main(int argc, char** argv) {
    tavbmp::image picture;  // width, height, depth, resolution, stride, layout, pixels
    bmp_status status = argc == 3 ? tavbmp::load(argv[1], picture) : BMP_ERR_FILE;
    // picture.layout is mono for 1-bit files, bgr for 4-, 8- and 24-bit ones;
    // row y starts at picture.pixels.data() + y * picture.stride.
    if (status == BMP_OK) {
        status = tavbmp::save(argv[2], picture);  // mono at depth 1, bgr at 24
    }
    if (status != BMP_OK) {
        std::fprintf(stderr, "status %d\n", static_cast<int>(status));
    }
    return status == BMP_OK ? 0 : 1;
}

// A C++ program built against the installed package through tavbmp.hpp:
// saves a 1-bit image from a span, loads it into an owned buffer, saves that
// again and checks that both files hold the same pixels, then encodes the
// image into memory and decodes it back.
// Usage: consumer_cpp OUTPUT_FOLDER. Exit status 0 when all went well.
#include <tavbmp.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string first = std::string(argv[1]) + "/consumer_cpp_first.bmp";
    const std::string second = std::string(argv[1]) + "/consumer_cpp_second.bmp";
    // Width 10: two bytes per mono row; a checkerboard of black and white.
    constexpr std::int32_t width = 10;
    constexpr std::int32_t height = 4;
    const std::array<std::uint8_t, 8> mono = {0xAA, 0x80, 0x55, 0x40, 0xAA, 0x80, 0x55, 0x40};
    if (tavbmp::save(first.c_str(), mono, width, height, 2, tavbmp::pixel_layout::mono, 72) !=
        BMP_OK) {
        std::fprintf(stderr, "tavbmp::save from a span failed\n");
        return 1;
    }
    tavbmp::header_fields fields;
    tavbmp::image picture;
    if (tavbmp::query(first.c_str(), fields) != BMP_OK || fields.depth != 1 ||
        tavbmp::load(first.c_str(), picture) != BMP_OK) {
        std::fprintf(stderr, "tavbmp::query or tavbmp::load failed\n");
        return 1;
    }
    // 72 dpi is stored as 2834 pixels per metre, which reads back as 71.
    if (picture.layout != tavbmp::pixel_layout::mono || picture.stride != 2 ||
        picture.pixels.size() != mono.size() || picture.resolution != 71) {
        std::fprintf(stderr, "the loaded image is not sized as a mono buffer\n");
        return 1;
    }
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // Only the first two bits of each second byte are pixels.
        const std::uint8_t mask = i % 2 == 0 ? 0xFF : 0xC0;
        if ((picture.pixels[i] & mask) != (mono[i] & mask)) {
            std::fprintf(stderr, "pixel byte %zu differs\n", i);
            return 1;
        }
    }
    tavbmp::image again;
    if (tavbmp::save(second.c_str(), picture) != BMP_OK ||
        tavbmp::load(second.c_str(), again) != BMP_OK || again.pixels != picture.pixels) {
        std::fprintf(stderr, "saving the loaded image did not round-trip\n");
        return 1;
    }
    std::vector<std::uint8_t> file_bytes;
    tavbmp::image decoded;
    if (tavbmp::encode(picture, file_bytes) != BMP_OK ||
        tavbmp::decode(file_bytes, decoded) != BMP_OK || decoded.pixels != picture.pixels) {
        std::fprintf(stderr, "encoding into memory and decoding did not round-trip\n");
        return 1;
    }
    std::printf("C++ consumer: %dx%d mono image saved, loaded, saved again and encoded\n", width,
                height);
    return 0;
}

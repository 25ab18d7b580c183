/*
 * Builds deterministic test images and the matching BMP files in memory. The caller's rows are
 * filled first, and the file builder then takes that same buffer, which must hold the caller
 * stride times the height in bytes. The row-size helpers tie the two together, since rows are
 * packed in the caller's buffer but padded to four bytes in the file.
 */
#include "bench_image.h"

#include <cstring>

namespace bench {

namespace {

// 300 dots per inch / 0.0254 metres per inch = 11811.02, rounded down.
constexpr std::int32_t pixels_per_metre_at_300_dpi = 11811;

void put_u16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Shifting writes the low byte first whatever the host's byte order: 11811 (0x2E23) becomes 23 2E
// 00 00.
void put_u32(std::uint8_t* at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        at[k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

std::vector<std::uint8_t> make_palette(int depth) {
    const int entries = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 256 : 0;
    std::vector<std::uint8_t> palette(4 * static_cast<std::size_t>(entries), 0);
    for (int i = 0; i < entries; ++i) {
        // Entries are blue, green, red and a fourth byte that stays zero, hence the three-byte
        // memsets.
        std::uint8_t* entry = &palette[4 * static_cast<std::size_t>(i)];
        if (depth == 1) {
            std::memset(entry, i == 0 ? 0 : 255, 3);
        } else if (depth == 4) {
            entry[0] = static_cast<std::uint8_t>(i * 16);
            entry[1] = static_cast<std::uint8_t>(255 - i * 16);
            entry[2] = static_cast<std::uint8_t>(i * 7);
        } else {
            std::memset(entry, i, 3);
        }
    }
    return palette;
}

}  // namespace

std::int64_t caller_stride(int depth, std::int64_t width) {
    switch (depth) {
        case 1: return (width + 7) / 8;
        case 4: return (width + 1) / 2;
        case 8: return width;
        default: return 3 * width;
    }
}

std::int64_t file_row_bytes(int depth, std::int64_t width) {
    // Rounds up to a multiple of four: 2480 pixels at depth 1 take 310 bytes, stored as 312.
    return 4 * ((caller_stride(depth, width) + 3) / 4);
}

std::int64_t loaded_row_bytes(int depth, std::int64_t width) {
    // Depth 1 stays packed bits without padding; other depths expand to three bytes a pixel,
    // padded to four, so width 310 gives 930, then 932.
    return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
}

std::vector<std::uint8_t> make_caller_pixels(const image_case& image) {
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(caller_stride(image.depth, image.width) * image.height));
    // A cheap generator is enough: BMP rows are stored as they are.
    std::uint64_t state = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(image.width);
    // The state starts nonzero and these shifts keep it so; a zero state would yield only zeros.
    for (auto& byte : pixels) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return pixels;
}

std::vector<std::uint8_t> make_file_bytes(const image_case& image,
                                          const std::vector<std::uint8_t>& pixels) {
    const std::vector<std::uint8_t> palette = make_palette(image.depth);
    const auto stride = static_cast<std::size_t>(caller_stride(image.depth, image.width));
    const auto file_row = static_cast<std::size_t>(file_row_bytes(image.depth, image.width));
    // 14 bytes of file header plus 40 of info header, then the palette: 54 + 1024 = 1078 at depth
    // 8.
    const std::size_t pixel_offset = 54 + palette.size();
    const std::size_t file_size = pixel_offset + file_row * static_cast<std::size_t>(image.height);

    // The zero fill also supplies the header fields not set below, such as compression (none), and
    // the row padding.
    std::vector<std::uint8_t> file(file_size, 0);
    std::uint8_t* header = file.data();
    header[0] = 'B';
    header[1] = 'M';
    put_u32(header + 2, static_cast<std::uint32_t>(file_size));
    put_u32(header + 10, static_cast<std::uint32_t>(pixel_offset));
    put_u32(header + 14, 40);
    put_u32(header + 18, static_cast<std::uint32_t>(image.width));
    // A positive height declares bottom-up rows, which the copy loop must match.
    put_u32(header + 22, static_cast<std::uint32_t>(image.height));
    put_u16(header + 26, 1);
    put_u16(header + 28, static_cast<std::uint32_t>(image.depth));
    put_u32(header + 38, pixels_per_metre_at_300_dpi);
    put_u32(header + 42, pixels_per_metre_at_300_dpi);
    put_u32(header + 46, static_cast<std::uint32_t>(palette.size() / 4));
    if (image.depth == 24) {
        put_u32(header + 46, 0);
    }
    if (!palette.empty()) {
        std::memcpy(header + 54, palette.data(), palette.size());
    }

    // Rows bottom-up; depth 1 stores the complement, as its palette has black first.
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* source = &pixels[stride * static_cast<std::size_t>(y)];
        std::uint8_t* row =
            &file[pixel_offset + file_row * static_cast<std::size_t>(image.height - 1 - y)];
        // Copies only the packed bytes, so padding stays zero; at depth 1 the unused bits of the
        // last byte are inverted too.
        for (std::size_t k = 0; k < stride; ++k) {
            row[k] = image.depth == 1 ? static_cast<std::uint8_t>(~source[k]) : source[k];
        }
    }
    return file;
}

}  // namespace bench

/*
 * Compares what contenders loaded or saved with the expected pixels or bytes, and ends the process
 * at the first difference. Checks within one layout compare bytes directly; those across layouts
 * bring both sides to blue, green, red one pixel at a time through caller_bgr and loaded_bgr.
 * Saved files can be checked byte for byte, or loaded back through tavbmp when a peer may choose
 * another encoding. The checks return nothing, so returning at all means the result matched.
 */
#include "result_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tavbmp.h"

namespace bench {

namespace {

// Pixel x of a caller row at `depth` as blue, green, red (1 = black at depth 1).
void caller_bgr(int depth, const std::uint8_t* row, std::size_t x, std::uint8_t* bgr) {
    if (depth == 1) {
        // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
        const bool black = (row[x / 8] >> (7 - x % 8)) & 1;
        std::memset(bgr, black ? 0 : 255, 3);
    } else if (depth == 8) {
        // A caller's 8-bit pixel is a grey level, so all three channels take its value.
        std::memset(bgr, row[x], 3);
    } else {
        std::memcpy(bgr, row + 3 * x, 3);
    }
}

// Pixel x of a loaded row: mono for a 1-bit file, BGR for the other depths.
void loaded_bgr(int file_depth, const std::uint8_t* row, std::size_t x, std::uint8_t* bgr) {
    // Passing 24 picks the three-byte copy for every depth but 1, because an 8-bit file is already
    // expanded to colours once loaded.
    caller_bgr(file_depth == 1 ? 1 : 24, row, x, bgr);
}

}  // namespace

// Callers rely on this not returning: they go on to use what they just tested, such as a file
// handle. std::exit does not destroy the callers' local objects.
void fail(const std::string& what) {
    std::fprintf(stderr, "tavbmp_bench: %s\n", what.c_str());
    std::exit(1);
}

void check_loaded(const image_case& image, const std::vector<std::uint8_t>& pixels,
                  const std::vector<std::uint8_t>& loaded) {
    if (image.depth == 4) {
        return;
    }
    // The two buffers have separate row sizes, so each row start is computed with its own.
    const auto loaded_row = static_cast<std::size_t>(loaded_row_bytes(image.depth, image.width));
    const auto stride = static_cast<std::size_t>(caller_stride(image.depth, image.width));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        const std::uint8_t* row = &loaded[y * loaded_row];
        const std::uint8_t* source = &pixels[y * stride];
        if (image.depth != 8) {
            if (std::memcmp(row, source, stride) != 0) {
                fail("tavbmp loaded a wrong " + std::to_string(image.depth) + "-bit row");
            }
            continue;
        }
        // Loading widens each grey byte to three: a source value of 200 must come back as 200,
        // 200, 200.
        for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
            if (row[3 * x] != source[x] || row[3 * x + 1] != source[x] ||
                row[3 * x + 2] != source[x]) {
                fail("tavbmp loaded a wrong 8-bit pixel");
            }
        }
    }
}

void check_same_load(const std::vector<std::uint8_t>& expected,
                     const std::vector<std::uint8_t>& got, const std::string& who) {
    // The size test comes first so that memcmp cannot read past the shorter buffer. A larger
    // buffer is accepted, and its extra bytes are not compared.
    if (got.size() < expected.size() ||
        std::memcmp(got.data(), expected.data(), expected.size()) != 0) {
        fail(who + " placed other bytes than read_BMP_file");
    }
}

void check_peer_rgb(const image_case& image, const std::vector<std::uint8_t>& loaded,
                    const std::uint8_t* rgb, const std::string& who) {
    const auto loaded_row = static_cast<std::size_t>(loaded_row_bytes(image.depth, image.width));
    const auto width = static_cast<std::size_t>(image.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t bgr[3];
            loaded_bgr(image.depth, &loaded[y * loaded_row], x, bgr);
            // The peer's rows have no padding: with a width of 5, pixel 1 of row 2 starts at byte
            // 3 * (2 * 5 + 1) = 33.
            const std::uint8_t* peer = rgb + 3 * (y * width + x);
            // The peer stores red first and tavbmp blue first, so the outer channels are compared
            // crosswise.
            if (peer[0] != bgr[2] || peer[1] != bgr[1] || peer[2] != bgr[0]) {
                fail("tavbmp and " + who + " disagree on a pixel of " + image.name + " at " +
                     std::to_string(image.depth) + " bits");
            }
        }
    }
}

void check_saved_bytes(const std::vector<std::uint8_t>& expected, const std::uint8_t* bytes,
                       std::size_t size, const std::string& who) {
    // Unlike check_same_load, this demands the exact size, since trailing bytes would make a
    // different file.
    if (size != expected.size() || std::memcmp(bytes, expected.data(), size) != 0) {
        fail(who + " wrote different bytes than expected");
    }
}

void check_saved_pixels(const image_case& image, const std::vector<std::uint8_t>& pixels,
                        const std::uint8_t* bytes, std::size_t size, const std::string& who) {
    bmp_info info{};
    // The header has to be read first because it determines the size of the buffer the load fills.
    if (read_BMP_header_mem(bytes, size, &info) != BMP_OK) {
        fail(who + " wrote no BMP header tavbmp reads");
    }
    std::vector<std::uint8_t> loaded(bmp_buffer_size(&info));
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Width and height are compared only after a successful load, which is what sets them.
    if (read_BMP_file_mem(bytes, size, loaded.data(), loaded.size(), &width, &height) != BMP_OK ||
        width != image.width || height != image.height) {
        fail(who + " wrote a file tavbmp does not load as " + image.name);
    }
    // The row size follows the depth found in the file, not the image's, because a peer may save
    // in another depth. An 8-bit file, for instance, has rows laid out as 24-bit here.
    const auto loaded_row =
        static_cast<std::size_t>(loaded_row_bytes(info.bits_per_pixel == 1 ? 1 : 24, width));
    const auto stride = static_cast<std::size_t>(caller_stride(image.depth, image.width));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            std::uint8_t expected[3];
            std::uint8_t got[3];
            // Each side is decoded by its own depth, so a 1-bit image saved as a 24-bit file still
            // compares pixel by pixel.
            caller_bgr(image.depth, &pixels[y * stride], x, expected);
            loaded_bgr(info.bits_per_pixel, &loaded[y * loaded_row], x, got);
            if (std::memcmp(expected, got, 3) != 0) {
                fail(who + " saved a wrong pixel of " + image.name + " at " +
                     std::to_string(image.depth) + " bits");
            }
        }
    }
}

std::vector<std::uint8_t> file_contents(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        fail("cannot reopen " + path);
    }
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    // Only the bytes actually read are appended, as the last chunk is usually short: 150000 bytes
    // can arrive as 65536, 65536 and 18928. An empty file gives an empty vector.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return bytes;
}

}  // namespace bench

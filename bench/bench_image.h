// The images the benchmark measures: a caller's buffer in the layout
// save_bmp takes, and the exact bytes of the BMP file for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct image_case {
    std::string name;  // "A4", "8000x6000", "64x200000", "16x16"
    std::int32_t width;
    std::int32_t height;
    int depth;  // 1, 4, 8 or 24
    // An icon or thumbnail: only loaded, many calls to a sample, since a
    // call's fixed cost is what matters there.
    bool small = false;
    // The full run's images have goals; the short run's stand-ins do not.
    bool has_goal = true;
    // Also loaded from and saved into memory, in the same rounds as the file.
    bool in_memory = false;
};

// Tightly packed caller rows: (width + 7) / 8, width or 3 * width bytes for
// depths 1, 8 and 24. Depth 4 has no caller layout to save from; its rows
// are palette indices, two to a byte, and serve only to build the file.
std::int64_t caller_stride(int depth, std::int64_t width);
std::int64_t file_row_bytes(int depth, std::int64_t width);
std::int64_t loaded_row_bytes(int depth, std::int64_t width);

std::vector<std::uint8_t> make_caller_pixels(const image_case& image);

// The file save_bmp writes for these pixels at 300 dpi (depth 1: black and
// white palette, bits complemented; depth 8: a grey ramp). Depth 4 gets a
// 16-colour palette and the same header conventions.
std::vector<std::uint8_t> make_file_bytes(const image_case& image,
                                          const std::vector<std::uint8_t>& pixels);

}  // namespace bench

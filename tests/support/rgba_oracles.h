// Second opinions on what a file's pixels are, as 8-bit RGBA, top row
// first: the reference renderings of BMP Suite (PNG files, decoded with
// stb_image) and Pillow, run once over a whole list of files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"

namespace tavbmp::test {

struct rgba_image {
    int width = 0;
    int height = 0;
    bytes rgba;
};

// A PNG as 8-bit RGBA (an image without alpha is opaque; a tRNS colour key
// makes its colour transparent). 16-bit PNGs are scaled as
// (v * 255 + 32767) / 65535. Nothing when the PNG cannot be read, or when
// the tests were built without stb_image.
std::optional<rgba_image> load_png_rgba(const std::string& path);
bool png_decoder_available();

// Pillow's Image.open(file).convert("RGBA") for each of `files`, in one
// Python process (support/pillow_rgba.py) writing into `dir`: one entry per
// file, empty where Pillow refuses it. Nothing at all, with the reason in
// *why_not, when no Python with Pillow can be run.
std::optional<std::vector<std::optional<rgba_image>>> decode_with_pillow(
    const std::vector<std::string>& files, const scratch_dir& dir, std::string* why_not);

}  // namespace tavbmp::test

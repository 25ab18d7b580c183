// The palette paths: an A4 page of text (text_page.h) as an 8-bit palette
// file, loaded into BMP_LAYOUT_INDEX by read_BMP_image and saved by
// save_BMP_indexed, plain and run-length coded (RLE8), from files and from
// memory. Each is timed in the same shuffled rounds as its limit (one read()
// or write() of the file; in memory one memcpy) and as Pillow's mode "P"
// (pillow_peer.py), and every result is checked first: the indices loaded
// are the page's, a saved file reads back as the page, with its palette.
#pragma once

#include <functional>
#include <string>

#include "pillow_peer.h"
#include "tavbmp.h"

namespace bench {

struct palette_extras {
    pillow_peer* pillow = nullptr;
    // A second build given with --other, when it has 1.3's palette paths
    // (all four set), else all null.
    decltype(&read_BMP_image) other_read = nullptr;
    decltype(&read_BMP_image_mem) other_read_memory = nullptr;
    decltype(&save_BMP_indexed) other_save = nullptr;
    decltype(&save_BMP_indexed_mem) other_save_memory = nullptr;
};

// Measures the palette cases whose name `wanted` takes ("A4-text8-load",
// "A4-text8-save", "A4-text8rle-save", "A4-text8rle-load"; in the short run
// a 310 x 438 page stands in for A4), with their files in `folder`, and
// prints their two tables (files, memory); nothing when none is wanted.
void measure_palette_cases(const std::string& folder, bool short_mode, int rounds,
                           const std::function<bool(const std::string&)>& wanted,
                           const palette_extras& extras);

}  // namespace bench

// The palette paths' results from tavbmp (and from a second build given
// with --other), each checked once before it is timed; a wrong one fails
// the run.
#pragma once

#include <string>

#include "palette_bench.h"
#include "palette_work.h"
#include "tavbmp.h"

namespace bench {

// read_BMP_image and read_BMP_image_mem of the plain or the coded file give
// the page's indices byte for byte; read_BMP_description gives its size,
// depth, coding and palette.
void check_palette_loads(const palette_work& work, bool run_length, const palette_extras& extras);

// save_BMP_indexed and save_BMP_indexed_mem write the bytes they must: the
// benchmark's own plain file, or codes that read back as the page, within 2
// bytes a pixel and 2 a row, described as RLE8 with the page's palette.
void check_palette_saves(const palette_work& work, bool run_length, const palette_extras& extras);

// read_BMP_description of the file at `path`, its status in *status.
bmp_description described_file(const std::string& path, bmp_status* status);

}  // namespace bench

// Run-length coded rows (RLE8, RLE4 and OS/2's 24-bit RLE), decoded into the
// caller's layout as runs of one colour and runs of stored pixels.
#pragma once

#include "image/layout_rows.h"
#include "read/image_description.h"
#include "read/image_target.h"
#include "read/input_source.h"

namespace tavbmp {

// Decodes the codes from the source, which stands at the first. Runs that
// pass the end of a row, and rows past the top of the image, are clipped;
// pixels skipped by deltas or by end-of-line and end-of-bitmap codes are
// cleared. True when the codes reach the end of the image or end it; false
// when the file ends or a read fails first (or no buffer can be had), with
// the pixels decoded so far placed and the rest cleared. `conversion` turns
// the absolute runs' stored pixels (8- or 4-bit indices, or BGR) into the
// layout; its colours give the runs' single colours.
bool decode_rle_rows(input_source& source, const image_description& image,
                     const layout_conversion& conversion, const image_target& target) noexcept;

}  // namespace tavbmp

// Rows stored as they are (no run-length coding): palette indices, 24-bit
// pixels or bit fields, converted row by row into the caller's layout.
#pragma once

#include "image/layout_rows.h"
#include "read/image_description.h"
#include "read/image_target.h"
#include "read/input_source.h"

namespace tavbmp {

// Reads every row from the source, which stands at the first, and places it.
// False when the file ends or a read fails: the pixels that arrived whole
// stay placed and the rest are cleared.
bool decode_plain_rows(input_source& source, const image_description& image,
                       const layout_conversion& conversion, const image_target& target) noexcept;

}  // namespace tavbmp

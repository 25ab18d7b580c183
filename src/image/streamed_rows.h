// Row conversions for images larger than the processor's caches: the same
// bytes as the layout's own conversion, stored past the caches. A store
// through the caches first reads the line it writes; for an image that
// cannot stay in the caches anyway, that read doubles the traffic to memory.
#pragma once

#include <cstdint>

#include "image/layout_rows.h"

namespace tavbmp {

// Images whose pixels take at least this many bytes are stored past the
// caches: as large as the last-level cache of most processors, which such
// an image would only sweep out.
inline constexpr std::int64_t streamed_image_bytes = std::int64_t{16} * 1024 * 1024;

// The prepared conversion's vector loop with its output stored past the
// caches, each row ending with a store fence; null where it has no such
// loop (then its own conversion serves).
row_conversion streamed_conversion_for(const layout_conversion& conversion) noexcept;

}  // namespace tavbmp

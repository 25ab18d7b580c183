// The two savers every saving entry point goes through: to a file (by a
// narrow or a wide name) and into the caller's memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/platform.h"
#include "tavbmp.h"
#include "write/save_plan.h"

namespace tavbmp {

// 0, or -1: refused before the file is created (the invalid-parameter code
// set), or the create, a write or the close failed (the failing call's code
// kept). The last-error code is 0 after a success.
bmp_status save_file(platform::file_name name, const save_request& request) noexcept;

// The bytes save_file writes, into `out`, their count in *size: 0; -1 for
// what save_file refuses, a null `size` or a null `out` with a capacity above
// 0 (nothing written, *size untouched); -4 when they need more than
// `capacity` (*size set, nothing written).
bmp_status save_memory(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                       const save_request& request) noexcept;

}  // namespace tavbmp

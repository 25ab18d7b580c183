// Status codes shared by the entry points; what each means depends on the
// entry point that returns it (see include/tavbmp.h).
#pragma once

#include "tavbmp.h"

namespace tavbmp {

inline constexpr bmp_status status_ok = BMP_OK;
inline constexpr bmp_status status_file_error = BMP_ERR_FILE;
inline constexpr bmp_status status_read_error = BMP_ERR_READ;
inline constexpr bmp_status status_format_error = BMP_ERR_FORMAT;
inline constexpr bmp_status status_capacity_error = BMP_ERR_CAPACITY;

}  // namespace tavbmp

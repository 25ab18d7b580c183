// The file saver, for the entry points that take a file name (narrow or wide).
#pragma once

#include "frame/platform.h"
#include "tavbmp.h"
#include "write/save_plan.h"

namespace tavbmp {

bmp_status save_file(platform::file_name name, const save_request& request) noexcept;

}  // namespace tavbmp

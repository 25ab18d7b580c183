// How both readers report a failure: the status code, with the diagnostic
// line where the bytes come from a file; bytes in memory do no I/O and say
// nothing.
#pragma once

#include "frame/platform.h"
#include "read/input_source.h"
#include "tavbmp.h"

namespace tavbmp {

inline bmp_status report(const input_source& source, const char* message,
                         bmp_status status) noexcept {
    if (source.is_file()) {
        platform::print_message(message);
    }
    return status;
}

}  // namespace tavbmp

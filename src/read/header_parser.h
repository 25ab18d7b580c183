// Reads and checks the file header and the information header, for both
// readers. Each reader turns an outcome into its own status code and message.
#pragma once

#include "image/bmp_layout.h"
#include "read/input_source.h"

namespace tavbmp {

enum class header_outcome {
    ok,
    file_header_unreadable,
    not_bmp,
    info_header_unreadable,
    old_header,  // a 12- or 16-byte header; its fields are not where we read them
    compressed,  // headers decoded, but the pixels are not plain rows
};

// Fills `headers` when both headers were read (outcomes ok, old_header and
// compressed); for not_bmp, only `type`, the file's first two bytes.
header_outcome read_headers(input_source& source, bmp_headers& headers) noexcept;

}  // namespace tavbmp

// Reads the file header and the information header, for every reader. The
// classic readers take 40 bytes of information header and refuse what they
// do not load; the converting reader takes the header as long as it declares
// itself, and the masks that follow it, and judges the fields itself. Each
// reader turns an outcome into its own status code and message.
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

// The classic readers' headers: 40 bytes of information header, refused when
// older (old_header) or compressed. Fills `headers` when both headers were
// read (outcomes ok, old_header and compressed); for not_bmp, only `type`,
// the file's first two bytes.
header_outcome read_headers(input_source& source, bmp_headers& headers) noexcept;

// The converting reader's headers: the information header as long as it
// declares itself (at most 124 bytes of it: the source stands after them),
// and the masks after a 40-byte header that asks for bit fields. Outcomes ok,
// file_header_unreadable, not_bmp and info_header_unreadable (the headers or
// masks cut short, or a declared size below 12 bytes).
header_outcome read_declared_headers(input_source& source, bmp_headers& headers) noexcept;

}  // namespace tavbmp

// The converting reader, called for real through the library as a host calls
// it: read_BMP_image_header for the record, then read_BMP_image into a BGRA
// buffer of exactly the bmp_image_size of that record. Its status is the
// verdict on the file: 0 when it decodes every pixel.
#pragma once

#include <cstdint>
#include <string>

#include "library_calls.h"
#include "tavbmp.h"

namespace tavbmp::info {

struct image_results {
    bmp_status header_status = 0;  // read_BMP_image_header's
    load_state load = load_state::loaded;
    std::uint64_t bytes = 0;  // the BGRA buffer given, when loaded
    bmp_status status = 0;    // read_BMP_image's, when loaded
};

// The converting reader never prints, so nothing is caught.
image_results call_image_reader(const std::string& name);

}  // namespace tavbmp::info

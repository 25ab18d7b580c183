// The converting reader, called for real through the library as a host calls
// it: read_BMP_image_header for the record, then read_BMP_image into a BGRA
// buffer of exactly the bmp_image_size of that record. Its status is the
// verdict on the file: 0 when it decodes every pixel.
#pragma once

#include <cstddef>
#include <string>

#include "library_calls.h"
#include "tavbmp.h"

namespace tavbmp::info {

struct image_results {
    bmp_status header_status = 0;  // read_BMP_image_header's
    // loaded: `status` is the verdict; over_limit: the load asked for a
    // buffer larger than largest_load_buffer (-4 without one); no_memory: the
    // buffer could not be allocated, and the load was not called.
    load_state load = load_state::loaded;
    std::size_t bytes = 0;  // the BGRA buffer given
    bmp_status status = 0;  // read_BMP_image's
};

// The converting reader never prints, so nothing is caught.
image_results call_image_reader(const std::string& name);

}  // namespace tavbmp::info

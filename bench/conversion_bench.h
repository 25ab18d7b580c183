// The converting reader's cases: read_BMP_image and read_BMP_image_mem into
// a host's layout, timed in the same rounds as the least such a load can
// cost (a read() of the file, and for a conversion one pass over the
// output) and as the peers' loads into the same layout, each result checked
// against the pixels the benchmark wrote.
#pragma once

#include <string>
#include <vector>

#include "conversion_images.h"
#include "pillow_peer.h"
#include "report_table.h"
#include "tavbmp.h"

namespace bench {

// What the run times besides this build and the peers linked in.
struct conversion_extras {
    pillow_peer* pillow = nullptr;
    // A second build given with --other; null when none, or when it has no
    // converting reader.
    decltype(&read_BMP_image) other_file = nullptr;
    decltype(&read_BMP_image_mem) other_memory = nullptr;
};

std::vector<conversion_case> conversion_cases(bool short_mode);

// What --only matches: "A4-alpha32-BGRA".
std::string case_key(const conversion_case& image);

// Writes the case's file into `folder`, times it from the file and from
// memory, and files a line in each vector; a wrong result from tavbmp
// fails the run, a peer's is noted under the table.
void measure_conversion(const conversion_case& image, const std::string& folder, int rounds,
                        const conversion_extras& extras, std::vector<measured_line>& file_lines,
                        std::vector<measured_line>& memory_lines);

}  // namespace bench

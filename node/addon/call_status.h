// What a call reports: the library's status, or one of the addon's own.
#pragma once

#include "tavbmp.h"

namespace tavbmp_node {

// The library's codes are 0 and below; the addon's own are above 0, so that
// the JavaScript layer tells them apart by sign.
enum addon_status : bmp_status {
    past_max_pixels = 1,  // width x height above the caller's maxPixels; nothing allocated
    no_memory = 2,        // the output (or the copy of the input) could not be allocated
    save_refused = 3,     // the saver refuses the image: its file would pass 4 GiB, or an
                          // index lies past the palette
};

}  // namespace tavbmp_node

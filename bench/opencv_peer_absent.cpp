// The OpenCV contender of a benchmark built without OpenCV: none is timed.
#include "opencv_peer.h"

namespace bench {

bool opencv_built() {
    return false;
}

bool opencv_load_layout(const encoded_image&, std::int32_t, std::vector<std::uint8_t>*) {
    return false;
}

}  // namespace bench

// OpenCV's BMP load, built where the benchmark finds OpenCV's imgcodecs and
// imgproc (Debian: libopencv-imgcodecs-dev); without them every function
// here fails and opencv_built() says so.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion_images.h"

namespace bench {

bool opencv_built();

// OpenCV's load into a host's layout: cv::imread over the file, or
// cv::imdecode over its bytes (IMREAD_COLOR for RGB, IMREAD_UNCHANGED for
// the layouts with alpha, which keeps a 32-bit file's fourth channel), then
// cv::cvtColor from its BGR or BGRA to the layout unless it is that already.
// With `kept`, the pixels in tight rows, top row first. False when OpenCV
// does not decode the file.
bool opencv_load_layout(const encoded_image& image, std::int32_t layout,
                        std::vector<std::uint8_t>* kept = nullptr);

}  // namespace bench

/*
 * Loads a BMP through OpenCV, from a path or from bytes in memory, and brings the decoded channels
 * into the layout asked for. The conversion is picked after decoding, from the channel count the
 * matrix turns out to have. An empty matrix and an OpenCV exception both come back as false.
 */
#include "opencv_peer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tavbmp.h"

namespace bench {

namespace {

// The cvtColor code from a decoded image of `channels` channels (BGR order)
// to the layout; -1 when it is the layout already.
int conversion_code(int channels, std::int32_t layout) {
    // Layouts other than RGB and BGRA are handled as RGBA, and channel counts other than 1 and 4
    // as BGR.
    switch (layout) {
        case BMP_LAYOUT_RGB:
            return channels == 1   ? cv::COLOR_GRAY2RGB
                   : channels == 4 ? cv::COLOR_BGRA2RGB
                                   : cv::COLOR_BGR2RGB;
        case BMP_LAYOUT_BGRA:
            return channels == 1 ? cv::COLOR_GRAY2BGRA : channels == 4 ? -1 : cv::COLOR_BGR2BGRA;
        default:
            return channels == 1   ? cv::COLOR_GRAY2RGBA
                   : channels == 4 ? cv::COLOR_BGRA2RGBA
                                   : cv::COLOR_BGR2RGBA;
    }
}

}  // namespace

bool opencv_built() {
    return true;
}

bool opencv_load_layout(const encoded_image& image, std::int32_t layout,
                        std::vector<std::uint8_t>* kept) {
    const int flags = layout == BMP_LAYOUT_RGB ? cv::IMREAD_COLOR : cv::IMREAD_UNCHANGED;
    try {
        cv::Mat decoded;
        if (image.from_memory) {
            // OpenCV reads the bytes only; its matrices have no read-only form.
            const cv::Mat bytes(1, static_cast<int>(image.bytes.size()), CV_8UC1,
                                const_cast<std::uint8_t*>(image.bytes.data()));
            decoded = cv::imdecode(bytes, flags);
        } else {
            decoded = cv::imread(image.path, flags);
        }
        if (decoded.empty()) {
            return false;
        }
        const int code = conversion_code(decoded.channels(), layout);
        cv::Mat converted;
        if (code >= 0) {
            cv::cvtColor(decoded, converted, code);
        } else {
            // This shares the decoded pixels by reference count, so no copy is made when the
            // layout fits already.
            converted = decoded;
        }
        if (kept != nullptr) {
            // A matrix may have gaps between its rows; clone() packs them, so the single assign
            // below can take all the pixels as one block.
            const cv::Mat tight = converted.isContinuous() ? converted : converted.clone();
            kept->assign(tight.data, tight.data + tight.total() * tight.elemSize());
        }
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace bench

#include "image_reader_calls.h"

#include <cstdlib>
#include <limits>

namespace tavbmp::info {

namespace {

// The bytes of the BGRA image the record describes: 0 when it has no pixels,
// and when they do not fit a size_t.
std::size_t bgra_bytes(const bmp_info& info) noexcept {
    // The record keeps a top-down file's height negative; the image's is its size.
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(info.height));
    if (rows > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return bmp_image_size(info.width, static_cast<std::int32_t>(rows), BMP_LAYOUT_BGRA, 0);
}

}  // namespace

image_results call_image_reader(const std::string& name) {
    image_results results;
    bmp_info info{0, 0, 0, 0, 0};
    results.header_status = read_BMP_image_header(name.c_str(), &info);
    const std::size_t bytes = results.header_status == BMP_OK ? bgra_bytes(info) : 0;
    const load_buffer buffer = allocate_load_buffer(bytes);
    if (buffer.state == load_state::no_memory) {
        results.load = load_state::no_memory;
        return results;
    }
    // Without a buffer (no record, no pixels, an image no size_t holds, or
    // one over the tool's limit) the load is asked with none and answers for
    // itself; -4 then says that it needs a buffer the tool does not give.
    const bool given = buffer.state == load_state::loaded;
    results.bytes = given ? bytes : 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    results.status = read_BMP_image(name.c_str(), buffer.pixels.get(), results.bytes, &width,
                                    &height, BMP_LAYOUT_BGRA, 0);
    if (!given && results.status == BMP_ERR_CAPACITY) {
        results.load = load_state::over_limit;
    }
    return results;
}

}  // namespace tavbmp::info

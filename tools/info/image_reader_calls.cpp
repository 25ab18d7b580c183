#include "image_reader_calls.h"

#include <cstdlib>
#include <limits>
#include <optional>

namespace tavbmp::info {

namespace {

// The bytes of the BGRA image the record describes: 0 when it has no pixels,
// nullopt when they do not fit a size_t (which no buffer of the tool holds).
std::optional<std::uint64_t> bgra_bytes(const bmp_info& info) noexcept {
    // The record keeps a top-down file's height negative; the image's is its size.
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(info.height));
    if (info.width <= 0 || rows == 0) {
        return 0;
    }
    if (rows > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    const std::size_t bytes =
        bmp_image_size(info.width, static_cast<std::int32_t>(rows), BMP_LAYOUT_BGRA, 0);
    return bytes > 0 ? std::optional<std::uint64_t>(bytes) : std::nullopt;
}

}  // namespace

image_results call_image_reader(const std::string& name) {
    image_results results;
    bmp_info info{0, 0, 0, 0, 0};
    results.header_status = read_BMP_image_header(name.c_str(), &info);
    // Without a record no buffer is given (a capacity of 0): read_BMP_image
    // still answers, and its answer is the verdict whatever the header's.
    const std::optional<std::uint64_t> bytes =
        results.header_status == BMP_OK ? bgra_bytes(info) : std::optional<std::uint64_t>(0);
    if (!bytes) {
        results.load = load_state::over_limit;
        return results;
    }
    const load_buffer buffer = allocate_load_buffer(*bytes);
    results.load = buffer.state;
    if (buffer.state != load_state::loaded) {
        return results;
    }
    results.bytes = *bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;
    results.status =
        read_BMP_image(name.c_str(), buffer.pixels.get(), static_cast<std::size_t>(*bytes), &width,
                       &height, BMP_LAYOUT_BGRA, 0);
    return results;
}

}  // namespace tavbmp::info

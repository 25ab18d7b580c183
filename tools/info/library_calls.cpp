#include "library_calls.h"

#include <memory>
#include <new>

#include "image/row_sizes.h"
#include "read/row_loader.h"

namespace tavbmp::info {

buffer_need buffer_for(const bmp_info& info) noexcept {
    const int depth = info.bits_per_pixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
        return {buffer_need::kind::none, 0, nullptr};
    }
    if (!shape_fits(image_shape{depth, info.width, info.height})) {
        return {buffer_need::kind::refused, 0, nullptr};
    }
    if (info.width <= 0 || info.height <= 0) {
        return {buffer_need::kind::none, 0, nullptr};
    }
    return {buffer_need::kind::bytes, loaded_row_bytes(depth, info.width) * info.height,
            depth == 1 ? "mono" : "bgr"};
}

namespace {

// A marker the record cannot hold after a real fill: a depth of -1.
constexpr bmp_info unfilled_record{0, 0, -1, 0, 0};

bool was_filled(const bmp_info& info) noexcept {
    return info.bits_per_pixel != -1;
}

}  // namespace

library_results call_library(const std::string& name, output_catcher& catcher) {
    library_results results;
    bmp_info info = unfilled_record;
    catcher.begin();
    results.header_status = read_BMP_header(name.c_str(), &info);
    results.header_message = catcher.end();
    // A failed close (-1) leaves the record filled: it still tells the buffer.
    if (was_filled(info)) {
        results.info = info;
        results.buffer = buffer_for(info);
    }

    // Without a record, or when no pixel is written, no buffer is given: the
    // library then fails or returns before it would place a row, and a null
    // buffer makes it refuse rather than write should the file have changed.
    std::unique_ptr<std::uint8_t[]> pixels;
    if (results.buffer && results.buffer->need == buffer_need::kind::bytes) {
        if (results.buffer->bytes > largest_load_buffer) {
            results.load = load_state::over_limit;
            return results;
        }
        // Left uninitialised: the tool never reads the pixels back.
        pixels.reset(new (std::nothrow)
                         std::uint8_t[static_cast<std::size_t>(results.buffer->bytes)]);
        if (!pixels) {
            results.load = load_state::no_memory;
            return results;
        }
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    catcher.begin();
    results.load_status = read_BMP_file(name.c_str(), pixels.get(), &width, &height);
    results.load_message = catcher.end();
    return results;
}

}  // namespace tavbmp::info

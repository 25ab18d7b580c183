#include "library_calls.h"

#include <memory>
#include <new>

#include "classic_layout.h"

namespace tavbmp::info {

buffer_need buffer_for(const bmp_info& info) noexcept {
    const int depth = info.bits_per_pixel;
    if (!is_loaded_depth(depth)) {
        return {buffer_need::kind::none, 0, nullptr};
    }
    const std::size_t bytes = bmp_buffer_size(&info);
    if (bytes > 0) {
        return {buffer_need::kind::bytes, static_cast<std::int64_t>(bytes),
                depth == 1 ? "mono" : "bgr"};
    }
    // bmp_buffer_size is 0 both for an image without rows and for one
    // read_BMP_file refuses: rows of a negative width, or sizes past 2^31 - 1.
    const bool has_rows = info.height > 0 && info.width != 0;
    return {has_rows ? buffer_need::kind::refused : buffer_need::kind::none, 0, nullptr};
}

load_buffer allocate_load_buffer(std::uint64_t bytes) {
    load_buffer buffer;
    if (bytes > static_cast<std::uint64_t>(largest_load_buffer)) {
        buffer.state = load_state::over_limit;
    } else if (bytes > 0) {
        buffer.pixels.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
        buffer.state = buffer.pixels ? load_state::loaded : load_state::no_memory;
    }
    return buffer;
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

    // Without a record, or when no pixel is written, no buffer is given (a
    // capacity of 0): the library then fails or returns before it would place
    // a row. The load is bounded by the buffer given, so a file that grew
    // since its header was read is refused (-4) rather than written past it.
    const bool writes_pixels = results.buffer && results.buffer->need == buffer_need::kind::bytes;
    const std::uint64_t capacity =
        writes_pixels ? static_cast<std::uint64_t>(results.buffer->bytes) : 0;
    const load_buffer buffer = allocate_load_buffer(capacity);
    results.load = buffer.state;
    if (buffer.state != load_state::loaded) {
        return results;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    catcher.begin();
    results.load_status = read_BMP_file_bounded(
        name.c_str(), buffer.pixels.get(), static_cast<std::size_t>(capacity), &width, &height);
    results.load_message = catcher.end();
    return results;
}

}  // namespace tavbmp::info

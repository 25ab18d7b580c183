// The image load: the pixels of a 1-, 4-, 8- or 24-bit file, into the
// caller's buffer, top row first.
#include "frame/messages.h"
#include "frame/status.h"
#include "read/data_layout.h"
#include "read/failure_report.h"
#include "read/header_parser.h"
#include "read/input_source.h"
#include "read/readers.h"
#include "read/row_loader.h"

namespace tavbmp {

namespace {

// Null cells, or a null buffer said to hold bytes, are refused before any
// byte is read or stored.
bool arguments_usable(const load_request& request) noexcept {
    return request.width != nullptr && request.height != nullptr &&
           !(request.bounded && request.pixels == nullptr && request.capacity > 0);
}

bmp_status load_image(input_source& source, const load_request& request) noexcept {
    bmp_headers headers{};
    const header_outcome outcome = read_headers(source, headers);
    switch (outcome) {
        case header_outcome::file_header_unreadable:
        case header_outcome::info_header_unreadable:
            return report(source, read_failed_message, status_format_error);
        case header_outcome::not_bmp: return report(source, not_bmp_message, status_format_error);
        case header_outcome::old_header: return status_format_error;
        case header_outcome::compressed:
        case header_outcome::ok: break;
    }
    *request.width = headers.width;
    *request.height = headers.height;
    if (outcome == header_outcome::compressed) {
        return status_format_error;
    }
    if (is_loaded_depth(headers.bit_count)) {
        const image_shape shape{headers.bit_count, headers.width, headers.height};
        // Rows that cannot be delivered are refused before any is read, and
        // so are rows the caller's buffer cannot take.
        if (!shape_fits(shape)) {
            return status_format_error;
        }
        const std::int64_t needed = placed_bytes(shape);
        if (request.bounded && static_cast<std::uint64_t>(needed) > request.capacity) {
            return status_capacity_error;
        }
        if (request.pixels == nullptr && needed > 0) {
            return status_format_error;
        }
        if (!load_pixels(source, locate_data(headers), shape, request.pixels)) {
            return report(source, read_failed_message, status_read_error);
        }
    }
    return source.close() ? status_ok : status_read_error;
}

}  // namespace

bmp_status load_file(platform::file_name name, const load_request& request) noexcept {
    if (!arguments_usable(request)) {
        return status_format_error;
    }
    input_source source;
    if (!source.open_file(name, opening_read_capacity)) {
        platform::print_message(open_failed_message);
        return status_file_error;
    }
    return load_image(source, request);
}

bmp_status load_memory(const std::uint8_t* data, std::size_t size,
                       const load_request& request) noexcept {
    if (!arguments_usable(request) || (data == nullptr && size > 0)) {
        return status_format_error;
    }
    input_source source;
    source.open_memory(data, size);
    return load_image(source, request);
}

}  // namespace tavbmp

// The header query: the dimensions, depth and resolution of a BMP file.
#include "frame/messages.h"
#include "frame/status.h"
#include "image/resolution.h"
#include "read/failure_report.h"
#include "read/header_parser.h"
#include "read/input_source.h"
#include "read/readers.h"

namespace tavbmp {

namespace {

bmp_status query_headers(input_source& source, bmp_info* info) noexcept {
    bmp_headers headers{};
    switch (read_headers(source, headers)) {
        case header_outcome::file_header_unreadable:
            return report(source, read_failed_message, status_format_error);
        case header_outcome::not_bmp: return report(source, not_bmp_message, status_format_error);
        case header_outcome::info_header_unreadable:
            return report(source, read_failed_message, status_read_error);
        case header_outcome::old_header:
        case header_outcome::compressed: return status_format_error;
        case header_outcome::ok: break;
    }
    // All five fields at once, and only now that nothing can fail but the close.
    *info = bmp_info{headers.width, headers.height, headers.bit_count,
                     ppm_to_dpi(headers.x_pixels_per_metre), headers.height};
    return source.close() ? status_ok : status_file_error;
}

}  // namespace

bmp_status query_file(platform::file_name name, bmp_info* info) noexcept {
    if (info == nullptr) {
        return status_format_error;
    }
    input_source source;
    // The two headers and nothing more, in one read.
    if (!source.open_file(name, headers_bytes)) {
        platform::print_message(open_failed_message);
        return status_file_error;
    }
    return query_headers(source, info);
}

bmp_status query_memory(const std::uint8_t* data, std::size_t size, bmp_info* info) noexcept {
    if (info == nullptr || (data == nullptr && size > 0)) {
        return status_format_error;
    }
    input_source source;
    source.open_memory(data, size);
    return query_headers(source, info);
}

}  // namespace tavbmp

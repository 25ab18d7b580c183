// read_BMP_header: the dimensions, depth and resolution of a BMP file.
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/status.h"
#include "image/resolution.h"
#include "read/header_parser.h"
#include "tavbmp.h"

using namespace tavbmp;

namespace {

bmp_status report(const char* message, bmp_status status) noexcept {
    platform::print_message(message);
    return status;
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_header(const char* file_name,
                                                             bmp_info* info) {
    if (info == nullptr) {
        return status_format_error;
    }
    input_file file;
    // The two headers and nothing more, in one read.
    if (!file.open(file_name, headers_bytes)) {
        return report(open_failed_message, status_file_error);
    }
    bmp_headers headers{};
    switch (read_headers(file, headers)) {
        case header_outcome::file_header_unreadable:
            return report(read_failed_message, status_format_error);
        case header_outcome::not_bmp: return report(not_bmp_message, status_format_error);
        case header_outcome::info_header_unreadable:
            return report(read_failed_message, status_read_error);
        case header_outcome::old_header:
        case header_outcome::compressed: return status_format_error;
        case header_outcome::ok: break;
    }
    // All five fields at once, and only now that nothing can fail but the close.
    *info = bmp_info{headers.width, headers.height, headers.bit_count,
                     ppm_to_dpi(headers.x_pixels_per_metre), headers.height};
    return file.close() ? status_ok : status_file_error;
}

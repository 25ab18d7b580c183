// read_BMP_file: the pixels of a 1-, 4-, 8- or 24-bit file, into the caller's
// buffer, top row first.
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/status.h"
#include "read/data_layout.h"
#include "read/header_parser.h"
#include "read/row_loader.h"
#include "tavbmp.h"

using namespace tavbmp;

namespace {

bmp_status report(const char* message, bmp_status status) noexcept {
    platform::print_message(message);
    return status;
}

bool is_loaded_depth(int depth) noexcept {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file(const char* file_name,
                                                           std::uint8_t* pixels,
                                                           std::int32_t* width,
                                                           std::int32_t* height) {
    if (width == nullptr || height == nullptr) {
        return status_format_error;
    }
    input_file file;
    if (!file.open(file_name, opening_read_capacity)) {
        return report(open_failed_message, status_file_error);
    }
    bmp_headers headers{};
    const header_outcome outcome = read_headers(file, headers);
    switch (outcome) {
        case header_outcome::file_header_unreadable:
        case header_outcome::info_header_unreadable:
            return report(read_failed_message, status_format_error);
        case header_outcome::not_bmp: return report(not_bmp_message, status_format_error);
        case header_outcome::old_header: return status_format_error;
        case header_outcome::compressed:
        case header_outcome::ok: break;
    }
    *width = headers.width;
    *height = headers.height;
    if (outcome == header_outcome::compressed) {
        return status_format_error;
    }
    if (is_loaded_depth(headers.bit_count)) {
        const image_shape shape{headers.bit_count, headers.width, headers.height};
        // Rows that cannot be delivered are refused before any is read.
        const bool places_rows = shape.width > 0 && shape.height > 0;
        if (!shape_fits(shape) || (pixels == nullptr && places_rows)) {
            return status_format_error;
        }
        if (!load_pixels(file, locate_data(headers), shape, pixels)) {
            return report(read_failed_message, status_read_error);
        }
    }
    return file.close() ? status_ok : status_read_error;
}

#include "reasons.h"

#include "frame/messages.h"
#include "read/row_loader.h"

namespace tavbmp::info {

const char* reason_name(reason why) noexcept {
    static constexpr std::array<const char*, reason_count> names = {
        "cannot_open",      "file_header_cut",
        "not_bmp",          "info_header_cut",
        "old_header",       "compressed",
        "depth_not_loaded", "negative_width",
        "too_large",        "empty",
        "palette_cut",      "top_down",
        "rows_cut",         "ok",
        "read_error",
    };
    return names.at(static_cast<std::size_t>(why));
}

namespace {

reason reason_from_outcome(header_outcome outcome) noexcept {
    switch (outcome) {
        case header_outcome::file_header_unreadable: return reason::file_header_cut;
        case header_outcome::not_bmp: return reason::not_bmp;
        case header_outcome::info_header_unreadable: return reason::info_header_cut;
        case header_outcome::old_header: return reason::old_header;
        case header_outcome::compressed: return reason::compressed;
        case header_outcome::ok: break;
    }
    return reason::ok;
}

bool ends_past(std::uint64_t end, const header_facts& facts) noexcept {
    return facts.file_size && end > *facts.file_size;
}

}  // namespace

reason reason_from_headers(const header_facts& facts) noexcept {
    if (!facts.opened) {
        return reason::cannot_open;
    }
    if (facts.outcome != header_outcome::ok) {
        return reason_from_outcome(facts.outcome);
    }
    const bmp_headers& headers = facts.headers;
    if (!is_loaded_depth(headers.bit_count)) {
        return reason::depth_not_loaded;
    }
    if (!shape_fits(image_shape{headers.bit_count, headers.width, headers.height})) {
        return headers.width < 0 ? reason::negative_width : reason::too_large;
    }
    // An image without columns reads nothing more, not even its palette.
    if (headers.width == 0) {
        return reason::empty;
    }
    const data_extent extent = extent_of(headers);
    if (headers.bit_count != 24 && ends_past(extent.palette_end, facts)) {
        return reason::palette_cut;
    }
    if (headers.height <= 0) {
        return headers.height == 0 ? reason::empty : reason::top_down;
    }
    return ends_past(extent.rows_end, facts) ? reason::rows_cut : reason::ok;
}

expected_calls calls_implied_by(reason why) noexcept {
    const char* const silent = "";
    switch (why) {
        case reason::cannot_open:
            return {BMP_ERR_FILE, open_failed_message, BMP_ERR_FILE, open_failed_message};
        case reason::file_header_cut:
            return {BMP_ERR_FORMAT, read_failed_message, BMP_ERR_FORMAT, read_failed_message};
        case reason::not_bmp:
            return {BMP_ERR_FORMAT, not_bmp_message, BMP_ERR_FORMAT, not_bmp_message};
        case reason::info_header_cut:
            return {BMP_ERR_READ, read_failed_message, BMP_ERR_FORMAT, read_failed_message};
        case reason::old_header:
        case reason::compressed: return {BMP_ERR_FORMAT, silent, BMP_ERR_FORMAT, silent};
        case reason::negative_width:
        case reason::too_large: return {BMP_OK, silent, BMP_ERR_FORMAT, silent};
        case reason::palette_cut:
        case reason::rows_cut: return {BMP_OK, silent, BMP_ERR_READ, read_failed_message};
        case reason::depth_not_loaded:
        case reason::empty:
        case reason::top_down:
        case reason::ok:
        case reason::read_error: break;
    }
    return {BMP_OK, silent, BMP_OK, silent};
}

reason settle_reason(reason from_headers, const library_results& results) noexcept {
    const expected_calls expected = calls_implied_by(from_headers);
    const bool header_agrees = results.header_status == expected.header_status &&
                               results.header_message == expected.header_message;
    const bool load_agrees =
        results.load != load_state::loaded || (results.load_status == expected.load_status &&
                                               results.load_message == expected.load_message);
    return header_agrees && load_agrees ? from_headers : reason::read_error;
}

}  // namespace tavbmp::info

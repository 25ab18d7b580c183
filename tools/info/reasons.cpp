/*
 * Works out why a file loads or not, in two steps that share the table in calls_implied_by.
 * reason_from_answers first matches the status and line of read_BMP_header against that table, and
 * turns to the header fields, the record and the file size where one answer fits several reasons.
 * settle_reason then compares the chosen reason with what the calls gave, and falls back to
 * read_error when they differ. The tests run in a fixed order and the first that applies decides,
 * so moving one changes the reason of a file with several defects. Nothing is kept between calls.
 */
#include "reasons.h"

#include "classic_layout.h"
#include "file_report.h"
#include "library_messages.h"

namespace tavbmp::info {

// The names stand in the order of the enumerators, which index them. A new reason needs its name
// at the same place and a larger reason_count: with a name too few, the last entry would be a null
// pointer.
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

// Status and line are both needed: file_header_cut and not_bmp share a status, file_header_cut and
// info_header_cut share a line.
bool header_answers(const library_results& results, const expected_calls& expected) noexcept {
    return results.header_status == expected.header_status &&
           results.header_message == expected.header_message;
}

// read_BMP_header refuses without a line an information header shorter than
// 40 bytes, and compressed pixels.
reason silent_refusal(const shown_fields& shown) noexcept {
    constexpr std::uint32_t shortest_read_header = 40;
    if (!shown.header_size) {
        return reason::read_error;
    }
    if (*shown.header_size < shortest_read_header) {
        return reason::old_header;
    }
    // Fields that say the pixels are plain were read after the file changed.
    return shown.compression == 0U ? reason::read_error : reason::compressed;
}

// An end equal to the file size still fits: 1078 in a file of 1078 bytes is not past it, in one of
// 1077 it is. With the size unknown the answer is false, so no cut is claimed.
bool ends_past(std::uint64_t end, const stored_fields& stored) noexcept {
    return stored.file_size && end > *stored.file_size;
}

// A file read_BMP_header takes: what read_BMP_file meets first, in its order.
reason reason_from_record(const bmp_info& record, const stored_fields& stored) noexcept {
    const int depth = record.bits_per_pixel;
    if (!is_loaded_depth(depth)) {
        return reason::depth_not_loaded;
    }
    if (buffer_for(record).need == buffer_need::kind::refused) {
        return record.width < 0 ? reason::negative_width : reason::too_large;
    }
    // An image without columns reads nothing more, not even its palette.
    if (record.width == 0) {
        return reason::empty;
    }
    const std::optional<classic_extent> extent = classic_extent_of(record, stored);
    if (!extent) {
        return reason::read_error;
    }
    // The palette end is not tested at 24 bits per pixel.
    if (depth != 24 && ends_past(extent->palette_end, stored)) {
        return reason::palette_cut;
    }
    // The height comes after the palette, so a top-down file whose palette is cut gets
    // palette_cut.
    if (record.height <= 0) {
        return record.height == 0 ? reason::empty : reason::top_down;
    }
    return ends_past(extent->rows_end, stored) ? reason::rows_cut : reason::ok;
}

}  // namespace

reason reason_from_answers(const file_report& report) noexcept {
    const library_results& results = report.results;
    // The reasons read_BMP_header's answer alone tells apart.
    for (const reason why :
         {reason::cannot_open, reason::file_header_cut, reason::not_bmp, reason::info_header_cut}) {
        // These four imply four different pairs of status and line, so at most one matches.
        if (header_answers(results, calls_implied_by(why))) {
            return why;
        }
    }
    // compressed stands for old_header too, since both imply the same silent refusal.
    // silent_refusal tells them apart.
    if (header_answers(results, calls_implied_by(reason::compressed))) {
        return silent_refusal(report.shown);
    }
    // ok stands here for every reason where the header is taken without a line. The record is
    // needed to go on.
    if (header_answers(results, calls_implied_by(reason::ok)) && results.info) {
        return reason_from_record(*results.info, report.stored);
    }
    return reason::read_error;
}

expected_calls calls_implied_by(reason why) noexcept {
    const char* const silent = "";
    switch (why) {
        case reason::cannot_open:
            return {BMP_ERR_FILE, open_failed_line, BMP_ERR_FILE, open_failed_line};
        case reason::file_header_cut:
            return {BMP_ERR_FORMAT, read_failed_line, BMP_ERR_FORMAT, read_failed_line};
        case reason::not_bmp: return {BMP_ERR_FORMAT, not_bmp_line, BMP_ERR_FORMAT, not_bmp_line};
        // The one case where the two calls return different errors for the same line.
        case reason::info_header_cut:
            return {BMP_ERR_READ, read_failed_line, BMP_ERR_FORMAT, read_failed_line};
        case reason::old_header:
        case reason::compressed: return {BMP_ERR_FORMAT, silent, BMP_ERR_FORMAT, silent};
        case reason::negative_width:
        case reason::too_large: return {BMP_OK, silent, BMP_ERR_FORMAT, silent};
        case reason::palette_cut:
        case reason::rows_cut: return {BMP_OK, silent, BMP_ERR_READ, read_failed_line};
        case reason::depth_not_loaded:
        case reason::empty:
        case reason::top_down:
        case reason::ok:
        // The value for read_error changes nothing in settle_reason, which answers read_error
        // whether or not the calls agree.
        case reason::read_error: break;
    }
    return {BMP_OK, silent, BMP_OK, silent};
}

reason settle_reason(reason from_answers, const library_results& results) noexcept {
    const expected_calls expected = calls_implied_by(from_answers);
    const bool header_agrees = header_answers(results, expected);
    // Without a load there is nothing to compare, so the header's answer is enough. After a load,
    // rows_cut with a status of BMP_OK becomes read_error.
    const bool load_agrees =
        results.load != load_state::loaded || (results.load_status == expected.load_status &&
                                               results.load_message == expected.load_message);
    return header_agrees && load_agrees ? from_answers : reason::read_error;
}

}  // namespace tavbmp::info

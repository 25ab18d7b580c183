#include "explanations.h"

#include "field_names.h"
#include "file_report.h"
#include "image/row_sizes.h"

namespace tavbmp::info {

namespace {

using std::to_string;

// "1 byte", "2 bytes".
std::string count_of(std::uint64_t count, const char* one, const char* several) {
    return to_string(count) + " " + (count == 1 ? one : several);
}

std::string size_text(const header_facts& facts) {
    return facts.file_size ? count_of(*facts.file_size, "byte", "bytes")
                           : "an unknown number of bytes";
}

std::string explain_ok(const bmp_headers& headers) {
    const int depth = headers.bit_count;
    const std::int64_t buffer = loaded_row_bytes(depth, headers.width) * headers.height;
    return "uncompressed " + to_string(depth) + "-bit image of " + to_string(headers.width) +
           " x " + to_string(headers.height) + ": read_BMP_file fills a " +
           (depth == 1 ? "mono" : "BGR") + " buffer of " + to_string(buffer) + " bytes";
}

// Which of the library's size limits the shape passes first.
std::string explain_too_large(const bmp_headers& headers) {
    const int depth = headers.bit_count;
    const std::int64_t file_row = file_row_bytes(depth, headers.width);
    const std::int64_t caller_row = loaded_row_bytes(depth, headers.width);
    if (!fits_int32(file_row)) {
        return "a row of the file would take " + to_string(file_row) + " bytes";
    }
    if (!fits_int32(caller_row)) {
        return "a row of the caller's buffer would take " + to_string(caller_row) + " bytes";
    }
    // Both factors are below 2^33 and 2^31: the product fits 64 bits unsigned.
    const std::uint64_t buffer =
        static_cast<std::uint64_t>(caller_row) * static_cast<std::uint64_t>(headers.height);
    return "the caller's buffer would take " + to_string(buffer) + " bytes";
}

std::string explain_rows_cut(const header_facts& facts) {
    const bmp_headers& headers = facts.headers;
    const data_extent extent = extent_of(headers);
    const std::uint64_t size = facts.file_size.value_or(0);
    const std::uint64_t whole_rows =
        size > extent.layout.rows_start
            ? (size - extent.layout.rows_start) / static_cast<std::uint64_t>(extent.file_row_bytes)
            : 0;
    return "the file has " + size_text(facts) + " but its rows, " + to_string(headers.height) +
           " of " + count_of(static_cast<std::uint64_t>(extent.file_row_bytes), "byte", "bytes") +
           " from byte " + to_string(extent.layout.rows_start) + ", end at byte " +
           to_string(extent.rows_end) + ": " +
           count_of(whole_rows, "whole row is", "whole rows are") + " there";
}

std::string explain_from_headers(const file_report& report) {
    const header_facts& facts = report.facts;
    const bmp_headers& headers = facts.headers;
    const std::string no_pixel = ": read_BMP_file returns 0 and writes no pixel";
    switch (report.why) {
        case reason::cannot_open:
            return "the file cannot be opened: it is missing, a folder or not readable";
        case reason::file_header_cut:
            return "the file has " + size_text(facts) + ", fewer than the 14 of a file header";
        case reason::not_bmp:
            return "the file starts with " + describe_signature(headers.type) +
                   ", not \"BM\": it is not a BMP file";
        case reason::info_header_cut:
            return "the file has " + size_text(facts) +
                   ": it ends inside the information header, which needs 54";
        case reason::old_header:
            return "its information header has " + to_string(headers.header_size) + " bytes (" +
                   header_kind(headers.header_size).words +
                   "): only headers of 40 bytes or more are read";
        case reason::compressed: {
            const value_name method = compression_name(headers.compression, headers.header_size);
            return std::string("compressed with ") +
                   (std::string(method.key) == "unknown"
                        ? "method " + to_string(headers.compression) + ", which is unknown"
                        : method.words) +
                   ": only uncompressed files are loaded";
        }
        case reason::depth_not_loaded:
            return to_string(headers.bit_count) +
                   "-bit pixels are not loaded, only 1, 4, 8 and 24 bits" + no_pixel;
        case reason::negative_width:
            return "the width " + to_string(headers.width) +
                   " is negative: read_BMP_file refuses the file before reading a row";
        case reason::too_large:
            return explain_too_large(headers) +
                   ", past 2^31 - 1: read_BMP_file refuses the file before reading a row";
        case reason::empty:
            return "the image has no pixels (width " + to_string(headers.width) + ", height " +
                   to_string(headers.height) + ")" + no_pixel;
        case reason::palette_cut: {
            const data_extent extent = extent_of(headers);
            return "the file has " + size_text(facts) + " but its palette of " +
                   count_of(extent.layout.palette_entries, "entry", "entries") + " ends at byte " +
                   to_string(extent.palette_end);
        }
        case reason::top_down:
            return "its rows are stored top-down (height " + to_string(headers.height) +
                   "), which the library does not load" + no_pixel;
        case reason::rows_cut: return explain_rows_cut(facts);
        case reason::ok: return explain_ok(headers);
        case reason::read_error: break;
    }
    return {};
}

std::string status_words(bmp_status status, const std::string& printed) {
    std::string text = to_string(status);
    if (!printed.empty()) {
        text += " with \"" + printed_line(printed) + "\"";
    }
    return text;
}

// Why the library's answer differs from the headers' one. The load is bounded
// by the buffer the header's record asked for, so -4 means that the file grew
// in between.
std::string read_error_cause(const library_results& results) {
    if (results.load == load_state::loaded && results.load_status == BMP_ERR_CAPACITY) {
        const bool asked = results.buffer && results.buffer->need == buffer_need::kind::bytes;
        const std::uint64_t asked_bytes =
            asked ? static_cast<std::uint64_t>(results.buffer->bytes) : 0;
        return "the file grew while it was examined: its pixels need more than the " +
               count_of(asked_bytes, "byte", "bytes") +
               " its header asked for, so the bounded load placed none";
    }
    return "a read, close or memory failure, or the file changed while it was examined";
}

// The first place where the library's answer differs from the headers' one.
std::string explain_read_error(const file_report& report) {
    const reason expected_reason = reason_from_headers(report.facts);
    const expected_calls expected = calls_implied_by(expected_reason);
    const library_results& results = report.results;
    std::string text;
    if (results.header_status != expected.header_status ||
        results.header_message != expected.header_message) {
        text = "read_BMP_header returned " +
               status_words(results.header_status, results.header_message) +
               " where the headers lead to " +
               status_words(expected.header_status, expected.header_message);
    } else {
        text = "read_BMP_file returned " + status_words(results.load_status, results.load_message) +
               " where the headers lead to " +
               status_words(expected.load_status, expected.load_message);
    }
    return text + " (" + reason_name(expected_reason) + "): " + read_error_cause(results);
}

std::string not_loaded_note(const library_results& results) {
    if (results.load == load_state::over_limit) {
        return "; not loaded here: its buffer is over this tool's limit of " +
               to_string(largest_load_buffer) + " bytes, so only the file's size was checked";
    }
    if (results.load == load_state::no_memory) {
        return "; not loaded here: no memory for its buffer, so only the file's size was checked";
    }
    return {};
}

}  // namespace

std::string explain(const file_report& report) {
    if (report.why == reason::read_error) {
        return explain_read_error(report);
    }
    return explain_from_headers(report) + not_loaded_note(report.results);
}

}  // namespace tavbmp::info

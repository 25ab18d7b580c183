/*
 * Puts the verdict of a file_report into a sentence for the user. explain separates read_error
 * from the other reasons: explain_from_answers words those that need no header record and hands
 * the rest to explain_from_record, which takes its row and palette figures from the classic layout
 * functions. For read_error, the reason the headers lead to is worked out again and set against
 * what the library returned. The report must be complete before explain is called, above all its
 * reason, since the texts rely on it and do not check it.
 */
#include "explanations.h"

#include "classic_layout.h"
#include "field_names.h"
#include "file_report.h"

namespace tavbmp::info {

namespace {

using std::to_string;

// "1 byte", "2 bytes".
std::string count_of(std::uint64_t count, const char* one, const char* several) {
    // Zero takes the plural: "0 bytes".
    return to_string(count) + " " + (count == 1 ? one : several);
}

std::string size_text(const stored_fields& stored) {
    return stored.file_size ? count_of(*stored.file_size, "byte", "bytes")
                            : "an unknown number of bytes";
}

std::string explain_ok(const bmp_info& record) {
    const int depth = record.bits_per_pixel;
    // The stored row length times the height: 5 x 3 pixels at 24 bits give 16 x 3 = 48 bytes. A
    // positive height is expected, as for a file that loads.
    const std::int64_t buffer = buffer_row_bytes(depth, record.width) * record.height;
    return "uncompressed " + to_string(depth) + "-bit image of " + to_string(record.width) + " x " +
           to_string(record.height) + ": read_BMP_file fills a " + (depth == 1 ? "mono" : "BGR") +
           " buffer of " + to_string(buffer) + " bytes";
}

// Which of read_BMP_file's size limits the shape passes first.
std::string explain_too_large(const bmp_info& record) {
    // The largest int32 value. The checks below go from the file's row to the buffer's row to the
    // whole buffer, and the first one exceeded is named.
    constexpr std::int64_t largest = 0x7FFFFFFF;
    const int depth = record.bits_per_pixel;
    const std::int64_t file_row = file_row_bytes(depth, record.width);
    const std::int64_t buffer_row = buffer_row_bytes(depth, record.width);
    if (file_row > largest) {
        return "a row of the file would take " + to_string(file_row) + " bytes";
    }
    // Matters at depths 4 and 8, whose rows grow when turned into BGR: at depth 8, a width of
    // 800,000,000 fits as a file row but needs 2,400,000,000 bytes in the buffer. At depth 24 both
    // rows have the same length.
    if (buffer_row > largest) {
        return "a row of the caller's buffer would take " + to_string(buffer_row) + " bytes";
    }
    // Both factors are below 2^31: the product fits 64 bits.
    return "the caller's buffer would take " + to_string(buffer_row * record.height) + " bytes";
}

std::string explain_palette_cut(const classic_extent& extent, const stored_fields& stored) {
    return "the file has " + size_text(stored) + " but its palette of " +
           count_of(extent.palette_entries, "entry", "entries") + " ends at byte " +
           to_string(extent.palette_end);
}

std::string explain_rows_cut(const bmp_info& record, const classic_extent& extent,
                             const stored_fields& stored) {
    const std::uint64_t size = stored.file_size.value_or(0);
    const auto row_bytes = static_cast<std::uint64_t>(extent.file_row_bytes);
    // Only complete rows count. For 5 x 3 pixels at 24 bits with rows from byte 54 to 102, a
    // 90-byte file holds 36 / 16 = 2 of them. The division needs a width above 0, because
    // classic_extent_of gives a row length of 0 otherwise. An unknown file size counts as no rows.
    const std::uint64_t whole_rows =
        size > extent.rows_start ? (size - extent.rows_start) / row_bytes : 0;
    return "the file has " + size_text(stored) + " but its rows, " + to_string(record.height) +
           " of " + count_of(row_bytes, "byte", "bytes") + " from byte " +
           to_string(extent.rows_start) + ", end at byte " + to_string(extent.rows_end) + ": " +
           count_of(whole_rows, "whole row is", "whole rows are") + " there";
}

std::string explain_signature(const stored_fields& stored) {
    return "the file starts with " +
           (stored.signature ? describe_signature(*stored.signature) : std::string("other bytes")) +
           ", not \"BM\": it is not a BMP file";
}

std::string explain_old_header(const shown_fields& shown) {
    // An unknown header size is shown as 0.
    const std::uint32_t size = shown.header_size.value_or(0);
    return "its information header has " + to_string(size) + " bytes (" + header_kind(size).words +
           "): only headers of 40 bytes or more are read";
}

std::string explain_compressed(const shown_fields& shown) {
    const std::string ending = ": only uncompressed files are loaded";
    // Without a known code the sentence names no method.
    if (!shown.compression) {
        return "compressed" + ending;
    }
    // The lookup takes the header size together with the code; an unknown size is passed as 0.
    const value_name method = compression_name(*shown.compression, shown.header_size.value_or(0));
    // The key is made a std::string so that its characters are compared, not a pointer. A code
    // without a name is shown as its number.
    return std::string("compressed with ") +
           (std::string(method.key) == "unknown"
                ? "method " + to_string(*shown.compression) + ", which is unknown"
                : method.words) +
           ending;
}

// The reasons of a file read_BMP_header takes, from its record.
std::string explain_from_record(const file_report& report, const bmp_info& record) {
    const std::string no_pixel = ": read_BMP_file returns 0 and writes no pixel";
    // Empty when a stored field is unknown. Only the two cut cases use it, and they return an
    // empty text then.
    const std::optional<classic_extent> extent = classic_extent_of(record, report.stored);
    switch (report.why) {
        case reason::depth_not_loaded:
            return to_string(record.bits_per_pixel) +
                   "-bit pixels are not loaded, only 1, 4, 8 and 24 bits" + no_pixel;
        case reason::negative_width:
            return "the width " + to_string(record.width) +
                   " is negative: read_BMP_file refuses the file before reading a row";
        case reason::too_large:
            return explain_too_large(record) +
                   ", past 2^31 - 1: read_BMP_file refuses the file before reading a row";
        case reason::empty:
            return "the image has no pixels (width " + to_string(record.width) + ", height " +
                   to_string(record.height) + ")" + no_pixel;
        case reason::palette_cut:
            return extent ? explain_palette_cut(*extent, report.stored) : std::string();
        case reason::top_down:
            return "its rows are stored top-down (height " + to_string(record.height) +
                   "), which the library does not load" + no_pixel;
        case reason::rows_cut:
            return extent ? explain_rows_cut(record, *extent, report.stored) : std::string();
        case reason::ok: return explain_ok(record);
        // A reason without a sentence of its own here gives an empty text.
        default: return {};
    }
}

// The cases here can occur before there is a record, so they draw on the stored and shown fields.
std::string explain_from_answers(const file_report& report) {
    switch (report.why) {
        case reason::cannot_open:
            return "the file cannot be opened: it is missing, a folder or not readable";
        case reason::file_header_cut:
            return "the file has " + size_text(report.stored) +
                   ", fewer than the 14 of a file header";
        case reason::not_bmp: return explain_signature(report.stored);
        case reason::info_header_cut:
            return "the file has " + size_text(report.stored) +
                   ": it ends inside the information header, which needs 54";
        case reason::old_header: return explain_old_header(report.shown);
        case reason::compressed: return explain_compressed(report.shown);
        default: break;
    }
    // What remains needs the record; without one the text is empty.
    return report.results.info ? explain_from_record(report, *report.results.info) : std::string();
}

std::string status_words(bmp_status status, const std::string& printed) {
    std::string text = to_string(status);
    if (!printed.empty()) {
        // The quotation is added only when the call printed something, so a silent failure shows
        // just its number.
        text += " with \"" + printed_line(printed) + "\"";
    }
    return text;
}

// Why the library's answer differs from the headers' one. The load is bounded
// by the buffer the header's record asked for, so -4 means that the file grew
// in between.
std::string read_error_cause(const library_results& results) {
    // The load state is checked as well, so that the status is one from a load that was really
    // made.
    if (results.load == load_state::loaded && results.load_status == BMP_ERR_CAPACITY) {
        const bool asked = results.buffer && results.buffer->need == buffer_need::kind::bytes;
        // bytes is read only when the buffer's need is a byte count; in other cases the sentence
        // says 0 bytes.
        const std::uint64_t asked_bytes =
            asked ? static_cast<std::uint64_t>(results.buffer->bytes) : 0;
        return "the file grew while it was examined: its pixels need more than the " +
               count_of(asked_bytes, "byte", "bytes") +
               " its header asked for, so the bounded load placed none";
    }
    return "a read, close or memory failure, or the file changed while it was examined";
}

// The first place where the library's answer differs from what the headers
// lead to: read_BMP_header's answer when no kind of file gets it, else
// read_BMP_file's.
std::string explain_read_error(const file_report& report) {
    const library_results& results = report.results;
    // report.why is already read_error here, so the reason is derived anew from the answers. If
    // that gives read_error again, read_BMP_header's answer itself is the odd one; if not, the
    // reason found says what read_BMP_file should have returned.
    const reason expected_reason = reason_from_answers(report);
    if (expected_reason == reason::read_error) {
        return "read_BMP_header returned " +
               status_words(results.header_status, results.header_message) +
               ", which the file's headers do not lead to: " + read_error_cause(results);
    }
    // Turns the reason into the status and printed line that go with it, so that the actual and
    // the expected answer can be shown side by side in the same form.
    const expected_calls expected = calls_implied_by(expected_reason);
    return "read_BMP_file returned " + status_words(results.load_status, results.load_message) +
           " where the headers lead to " +
           status_words(expected.load_status, expected.load_message) + " (" +
           reason_name(expected_reason) + "): " + read_error_cause(results);
}

// Begins with a semicolon because it is appended to a finished explanation. It tells the reader
// that the verdict was reached without a load; for the other load states it is empty.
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
    // Has to be split off first: the switches below have no case for read_error and would return
    // an empty text.
    if (report.why == reason::read_error) {
        return explain_read_error(report);
    }
    return explain_from_answers(report) + not_loaded_note(report.results);
}

}  // namespace tavbmp::info

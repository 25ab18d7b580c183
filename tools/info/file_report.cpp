/*
 * Builds the report on one file by questioning the library in several ways, then deriving the
 * fields to show, the reason and the explanation. The order matters, since later steps read what
 * earlier ones stored in the same report.
 */
#include "file_report.h"

#include "explanations.h"

namespace tavbmp::info {

file_report examine_file(const std::string& name, output_catcher& catcher) {
    file_report report;
    report.name = name;
    report.stored = read_stored_fields(name);
    report.results = call_library(name, catcher);
    report.described = call_description(name);
    report.shown = choose_shown_fields(report.described, report.results, report.stored);
    report.why = settle_reason(reason_from_answers(report), report.results);
    report.explanation = explain(report);
    if (report.why != reason::ok) {
        report.image = call_image_reader(name);
    }
    return report;
}

bool image_reader_decodes(const file_report& report) noexcept {
    return report.image && report.image->load == load_state::loaded &&
           report.image->status == BMP_OK;
}

std::string printed_line(const std::string& caught) {
    std::string line = caught;
    // At most one line end is removed: "a\r\n" becomes "a", "a\n\n" keeps one line feed, and empty
    // text stays empty.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // a C runtime that ends its lines the Windows way
        }
    }
    return line;
}

}  // namespace tavbmp::info

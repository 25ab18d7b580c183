// Why a file loads or not: the kind of file read_BMP_header's answer and,
// past the headers, its record and the file's stored fields and size lead
// to, checked against what read_BMP_file really returned and printed.
#pragma once

#include <array>

#include "library_calls.h"

namespace tavbmp::info {

// In the order the library meets them when several apply (a compressed
// top-down file is compressed), which is also the order of the summary.
enum class reason {
    cannot_open,
    file_header_cut,
    not_bmp,
    info_header_cut,
    old_header,
    compressed,
    depth_not_loaded,
    negative_width,
    too_large,
    empty,
    palette_cut,
    top_down,
    rows_cut,
    ok,
    read_error,
};
inline constexpr std::size_t reason_count = 15;

const char* reason_name(reason why) noexcept;

struct file_report;

// The reason read_BMP_header's status and line lead to: how far the headers
// go, and for a file they refuse silently, whether its information header
// is too short or its pixels compressed. For a file it takes, the record,
// the file's size and where read_BMP_file looks for the palette and the
// rows say which kind of file it is. read_error when read_BMP_header's
// answer is none a file gets, or a stored field the reason needs is missing
// (the file changed meanwhile).
reason reason_from_answers(const file_report& report) noexcept;

// That reason when the library's statuses and lines are the ones it implies
// (only read_BMP_header's when the file was not loaded); otherwise read_error:
// the statuses win over the explanation.
reason settle_reason(reason from_answers, const library_results& results) noexcept;

// What each reason implies of the two entry points.
struct expected_calls {
    bmp_status header_status;
    const char* header_message;
    bmp_status load_status;
    const char* load_message;
};
expected_calls calls_implied_by(reason why) noexcept;

}  // namespace tavbmp::info

// Why a file loads or not: the reason its headers lead to, checked against
// the statuses and lines the library really returned and printed.
#pragma once

#include <array>

#include "header_facts.h"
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

// The reason the headers and the file's size lead to, following the
// library's own steps.
reason reason_from_headers(const header_facts& facts) noexcept;

// That reason when the library's statuses and lines are the ones it implies
// (only read_BMP_header's when the file was not loaded); otherwise read_error:
// the statuses win over the explanation.
reason settle_reason(reason from_headers, const library_results& results) noexcept;

// What each reason implies of the two entry points.
struct expected_calls {
    bmp_status header_status;
    const char* header_message;
    bmp_status load_status;
    const char* load_message;
};
expected_calls calls_implied_by(reason why) noexcept;

}  // namespace tavbmp::info

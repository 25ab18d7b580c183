// A file's report as one line of JSON (JSON Lines): keys always in the same
// order, integers as numbers, null where a value is unknown.
#pragma once

#include <string>
#include <string_view>

namespace tavbmp::info {

struct file_report;

// The bytes as a quoted JSON string. Control characters, quotes and
// backslashes are escaped; each byte that is not part of well-formed UTF-8
// becomes U+FFFD, so that the result is valid UTF-8 whatever the input.
std::string json_string(std::string_view bytes);

// The report as one JSON object followed by a line feed.
std::string json_line(const file_report& report);

}  // namespace tavbmp::info

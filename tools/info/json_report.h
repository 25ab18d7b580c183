// A file's report as one line of JSON (JSON Lines): keys always in the same
// order, integers as numbers, null where a value is unknown.
#pragma once

#include <string>

namespace tavbmp::info {

struct file_report;

// The report as one JSON object followed by a line feed. Strings are valid
// UTF-8 whatever the file's name holds: bytes that are not part of well-formed
// UTF-8 become U+FFFD.
std::string json_line(const file_report& report);

}  // namespace tavbmp::info

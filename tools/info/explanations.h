// The reason of a report in one sentence, with the numbers that show it.
#pragma once

#include <string>

namespace tavbmp::info {

struct file_report;

std::string explain(const file_report& report);

}  // namespace tavbmp::info

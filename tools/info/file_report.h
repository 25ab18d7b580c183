// Everything tavbmp-info says about one file.
#pragma once

#include <string>

#include "header_facts.h"
#include "library_calls.h"
#include "reasons.h"
#include "system.h"

namespace tavbmp::info {

struct file_report {
    std::string name;  // as the library opens it
    header_facts facts;
    library_results results;
    reason why = reason::read_error;
    std::string explanation;  // one sentence, no final full stop
};

file_report examine_file(const std::string& name, output_catcher& catcher);

// The line a reader printed, without its line feed.
std::string printed_line(const std::string& caught);

}  // namespace tavbmp::info

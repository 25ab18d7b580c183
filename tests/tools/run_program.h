// Runs tavbmp-info as its own process, as a user or a script does, and
// collects what it wrote and its exit status.
#pragma once

#include <string>
#include <vector>

namespace tavbmp::test {

struct program_run {
    int exit_status = -1;  // -1 when the program did not end by exiting (a crash)
    std::string out;       // standard output, line ends as on Linux
    std::string err;       // standard error, likewise
};

// `arguments` go to the program unchanged, one by one (no shell).
program_run run_info(const std::vector<std::string>& arguments);

// The lines of `text`, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace tavbmp::test

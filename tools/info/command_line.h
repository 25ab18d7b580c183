// The command line of tavbmp-info and its help text.
#pragma once

#include <string>
#include <vector>

namespace tavbmp::info {

struct options {
    bool json = false;
    bool recursive = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> names;  // files and folders, in the order given
};

struct parsed_command_line {
    options chosen;
    std::string error;  // empty when the command line is usable
};

parsed_command_line parse_command_line(int argc, const char* const* argv);

const char* help_text() noexcept;

}  // namespace tavbmp::info

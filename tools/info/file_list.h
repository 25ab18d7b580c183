// The files to examine: those named, and the BMP files under named folders.
#pragma once

#include <string>
#include <vector>

namespace tavbmp::info {

struct file_list {
    std::vector<std::string> files;          // names as the library opens them
    std::string usage_error;                 // a folder named without --recursive
    std::vector<std::string> folder_errors;  // folders that could not be read to the end
};

// Names that are not folders are kept as they are, missing ones included (the
// library reports them). Under a folder, with `recursive`, every regular file
// whose name ends in .bmp or .dib in any case, in name order; folders linked
// from inside are not followed.
file_list list_files(const std::vector<std::string>& names, bool recursive);

}  // namespace tavbmp::info

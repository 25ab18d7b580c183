// A fresh folder per test under the system's temporary folder, removed
// afterwards, with helpers to write and read whole files in it.
#pragma once

#include <filesystem>
#include <string>

#include "support/bmp_builder.h"

namespace tavbmp::test {

class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    // The path of `name` inside the folder, as the API takes it.
    std::string path(const std::string& name) const;
    std::string write(const std::string& name, const bytes& content) const;

private:
    std::filesystem::path root_;
};

bytes read_whole_file(const std::string& path);

}  // namespace tavbmp::test

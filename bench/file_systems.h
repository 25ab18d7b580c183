// Which file system a folder lives on: the benchmark reports each one apart,
// since a file in memory (tmpfs) and a file on a disk file system cost the
// same system calls differently.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The type the kernel reports for the mount that holds `folder` ("tmpfs",
// "ext4", ...), or "unknown".
std::string file_system_type(const std::string& folder);

// The folders measured when none is given: one in memory and one on a disk
// file system, each where this machine has it writable.
std::vector<std::string> default_folders();

}  // namespace bench

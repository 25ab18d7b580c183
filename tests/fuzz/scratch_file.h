// The file each fuzz input becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavbmp::fuzz {

// Replaces the file's content with the bytes given; false when it cannot.
bool write_scratch_file(const std::string& path, const std::uint8_t* data, std::size_t size);

}  // namespace tavbmp::fuzz

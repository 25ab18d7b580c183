// What tavbmp-info needs of the operating system, and nothing else: catching
// what the library prints, the size of a file, and file names as the library
// takes them. Exactly one of system_posix.cpp and system_win32.cpp is built.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavbmp::info {

// Catches what the process writes to its standard output (descriptor 1)
// between begin() and end(), so that a line the library prints never reaches
// the tool's own output. One temporary file, removed at the end, serves every
// call; each call's lines are appended to it.
class output_catcher {
public:
    output_catcher();  // ready() is false when no temporary file could be made
    ~output_catcher();
    output_catcher(const output_catcher&) = delete;
    output_catcher& operator=(const output_catcher&) = delete;

    bool ready() const noexcept { return file_ >= 0; }
    void begin();
    // Restores the standard output and returns what was written meanwhile.
    std::string end();

private:
    int file_ = -1;
    int saved_output_ = -1;
    std::int64_t start_ = 0;
};

// The size of the file in bytes, without reading it; nullopt when unknown.
std::optional<std::uint64_t> file_size_of(const std::string& name);

// A name as the library opens it (the system's narrow encoding: bytes on
// POSIX, the ANSI code page on Windows) and the same file as a path.
std::filesystem::path path_of(const std::string& name);
std::string name_of(const std::filesystem::path& path);

// The name in UTF-8 for JSON: as it is on POSIX, converted from the ANSI code
// page on Windows. Bytes that are not UTF-8 are left for the JSON writer.
std::string utf8_name(const std::string& name);

}  // namespace tavbmp::info

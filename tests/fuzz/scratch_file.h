// The file each fuzz input becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavbmp::fuzz {

// Replaces the file's content with the bytes given; false when it cannot.
bool write_scratch_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// The file's whole content; false when it cannot be read.
bool read_scratch_file(const std::string& path, std::vector<std::uint8_t>& content);

// What the calls made while it lives print to standard output (the
// descriptor itself, so that it works under any test harness).
class stdout_capture {
public:
    stdout_capture();
    ~stdout_capture();
    stdout_capture(const stdout_capture&) = delete;
    stdout_capture& operator=(const stdout_capture&) = delete;
    // Ends the capture and returns what was printed.
    std::string finish();

private:
    int saved_stdout_ = -1;
    int capture_file_ = -1;
};

}  // namespace tavbmp::fuzz

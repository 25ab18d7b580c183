// A file opened for reading, read strictly forward. A read that delivers
// fewer bytes than asked for is a read failure: the file ended early.
#pragma once

#include <cstdint>

#include "frame/platform.h"

namespace tavbmp {

class input_file {
public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    // Closes a file still open, ignoring the result: only failure paths get here.
    ~input_file();

    bool open(const char* file_name) noexcept;
    // True only when all byte_count bytes arrived.
    bool read_exact(void* destination, std::uint32_t byte_count) noexcept;
    // Reads forward and discards until `offset`; never moves backwards.
    bool skip_to(std::uint64_t offset) noexcept;
    // True when the close succeeded.
    bool close() noexcept;

    std::uint64_t position() const noexcept { return position_; }

private:
    platform::read_handle handle_{};
    bool is_open_ = false;
    std::uint64_t position_ = 0;
};

}  // namespace tavbmp

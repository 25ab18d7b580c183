// A file opened for reading, read strictly forward. A read that delivers
// fewer bytes than asked for is a read failure: the file ended early.
#pragma once

#include <cstddef>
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
    // The same, telling how many bytes arrived, from the start, either way.
    bool read_exact(void* destination, std::uint32_t byte_count,
                    std::uint32_t* bytes_delivered) noexcept;
    // Fills the pieces in order with the next bytes; true only when every
    // piece is full. *bytes_delivered counts from the start of the first piece.
    bool read_scattered(const platform::read_piece* pieces, std::size_t piece_count,
                        std::uint64_t* bytes_delivered) noexcept;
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

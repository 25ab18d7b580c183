// A file opened for reading, read strictly forward. A read that delivers
// fewer bytes than asked for is a read failure: the file ended early.
//
// The file's first bytes arrive with the open, in one read of up to
// `opening_read_capacity` bytes: a small file's headers, palette and rows
// all at once, a large file's headers and first rows. Later reads take what
// they can from those bytes before asking the file for more. A file whose
// opening read failed or found it empty is not asked again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/platform.h"

namespace tavbmp {

inline constexpr std::uint32_t opening_read_capacity = 16 * 1024;

class input_file {
public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    // Closes a file still open, ignoring the result: only failure paths get here.
    ~input_file();

    // Opens the file and reads up to `opening_bytes` (at most the capacity)
    // of it. False when it cannot be opened.
    bool open(const char* file_name, std::uint32_t opening_bytes) noexcept;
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
    // The next bytes that the opening read already holds, to be used where
    // they stand; consume() then moves past them.
    const std::uint8_t* held() const noexcept { return opening_.data() + held_next_; }
    std::uint32_t held_count() const noexcept { return held_end_ - held_next_; }
    void consume(std::uint32_t byte_count) noexcept;
    // True when the close succeeded.
    bool close() noexcept;

    std::uint64_t position() const noexcept { return position_; }

private:
    // Copies up to byte_count bytes still held from the opening read; returns how many.
    std::uint32_t take_held(void* destination, std::uint32_t byte_count) noexcept;

    platform::read_handle handle_{};
    bool is_open_ = false;
    std::uint64_t position_ = 0;  // bytes handed out so far
    // The opening read's bytes not yet handed out: opening_[held_next_, held_end_).
    std::uint32_t held_next_ = 0;
    std::uint32_t held_end_ = 0;
    // The opening read failed or found the file empty: no byte follows the held ones.
    bool ended_ = false;
    std::array<std::uint8_t, opening_read_capacity> opening_;
};

}  // namespace tavbmp

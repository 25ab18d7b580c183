// The bytes of a BMP file, read strictly forward, from a file or from memory.
// A read that delivers fewer bytes than asked for is a read failure: the file
// or the data ended early.
//
// A file's first bytes arrive with the open, in one read of up to
// `opening_read_capacity` bytes: a small file's headers, palette and rows
// all at once, a large file's headers and first rows. Bytes in memory are
// all there from the start. Either way, bytes already at hand are "held":
// reads take them first, and the row loader can use them where they stand.
// Only a file is asked for more, and not one whose opening read failed or
// found it empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/platform.h"

namespace tavbmp {

inline constexpr std::uint32_t opening_read_capacity = 16 * 1024;

class input_source {
public:
    input_source() = default;
    input_source(const input_source&) = delete;
    input_source& operator=(const input_source&) = delete;
    // Closes a file still open, ignoring the result: only failure paths get here.
    ~input_source();

    // Opens the file and reads up to `opening_bytes` (at most the capacity)
    // of it. False when it cannot be opened.
    bool open_file(platform::file_name name, std::uint32_t opening_bytes) noexcept;
    // `size` bytes at `data`, all held; nothing follows them.
    void open_memory(const std::uint8_t* data, std::size_t size) noexcept;
    // A file prints the readers' diagnostics; bytes in memory do no I/O and say nothing.
    bool is_file() const noexcept { return from_file_; }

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
    // The next bytes already held, to be used where they stand; consume()
    // then moves past them.
    const std::uint8_t* held() const noexcept { return held_bytes_ + held_next_; }
    std::size_t held_count() const noexcept { return held_end_ - held_next_; }
    void consume(std::size_t byte_count) noexcept;
    // True when no byte follows the held ones.
    bool exhausted() const noexcept { return ended_; }
    // A file: true when the close succeeded. Memory: nothing to close, true.
    bool close() noexcept;

    std::uint64_t position() const noexcept { return position_; }

private:
    // Copies up to byte_count held bytes; returns how many.
    std::uint32_t take_held(void* destination, std::uint32_t byte_count) noexcept;

    platform::read_handle handle_{};
    bool from_file_ = false;
    bool is_open_ = false;        // a file, not yet closed
    std::uint64_t position_ = 0;  // bytes handed out so far
    // The held bytes not yet handed out: held_bytes_[held_next_, held_end_),
    // in the opening buffer for a file, the caller's bytes for memory.
    const std::uint8_t* held_bytes_ = nullptr;
    std::size_t held_next_ = 0;
    std::size_t held_end_ = 0;
    // Nothing can be read past the held bytes: memory, or a file whose
    // opening read failed or found it empty.
    bool ended_ = false;
    std::array<std::uint8_t, opening_read_capacity> opening_;
};

}  // namespace tavbmp

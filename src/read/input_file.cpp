/*
 * Reads a file strictly forward through the platform's calls and counts the bytes received in
 * position_. A read succeeds only when everything asked for arrives. Skipping is done by reading
 * and discarding, measured against position_. A successful open has to come before any read or
 * close, and is_open_ tells the destructor whether a handle is left to close.
 */
#include "read/input_file.h"

#include <algorithm>
#include <array>

namespace tavbmp {

input_file::~input_file() {
    if (is_open_) {
        platform::close(handle_);
    }
}

bool input_file::open(const char* file_name) noexcept {
    // A missing name is a file that cannot be opened, whatever the system makes of it.
    is_open_ = file_name != nullptr && platform::open_for_reading(file_name, &handle_);
    position_ = 0;
    return is_open_;
}

bool input_file::read_exact(void* destination, std::uint32_t byte_count) noexcept {
    std::uint32_t delivered = 0;
    return read_exact(destination, byte_count, &delivered);
}

bool input_file::read_exact(void* destination, std::uint32_t byte_count,
                            std::uint32_t* bytes_delivered) noexcept {
    *bytes_delivered = 0;
    if (byte_count == 0) {
        return true;
    }
    const bool read_ok = platform::read(handle_, destination, byte_count, bytes_delivered);
    // A platform that reports more than it was asked for is not believed.
    *bytes_delivered = std::min(*bytes_delivered, byte_count);
    // Bytes of a short read count too, so position_ stays in step with what the file has
    // delivered.
    position_ += *bytes_delivered;
    return read_ok && *bytes_delivered == byte_count;
}

bool input_file::read_scattered(const platform::read_piece* pieces, std::size_t piece_count,
                                std::uint64_t* bytes_delivered) noexcept {
    std::uint64_t asked = 0;
    for (std::size_t k = 0; k < piece_count; ++k) {
        asked += pieces[k].byte_count;
    }
    *bytes_delivered = 0;
    if (asked == 0) {
        return true;
    }
    const bool read_ok = platform::read_scattered(handle_, pieces, piece_count, bytes_delivered);
    *bytes_delivered = std::min(*bytes_delivered, asked);
    position_ += *bytes_delivered;
    return read_ok && *bytes_delivered == asked;
}

bool input_file::skip_to(std::uint64_t offset) noexcept {
    std::array<std::uint8_t, 4096> discard;
    // From position 54 to offset 5000 this reads 4096 bytes, then 850. An offset already passed
    // reads nothing and gives true.
    while (position_ < offset) {
        const auto chunk =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(offset - position_, discard.size()));
        if (!read_exact(discard.data(), chunk)) {
            return false;
        }
    }
    return true;
}

bool input_file::close() noexcept {
    // Cleared before the close, whatever its result, so the destructor does not close the handle
    // again.
    is_open_ = false;
    return platform::close(handle_);
}

}  // namespace tavbmp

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
    is_open_ = platform::open_for_reading(file_name, &handle_);
    position_ = 0;
    return is_open_;
}

bool input_file::read_exact(void* destination, std::uint32_t byte_count) noexcept {
    if (byte_count == 0) {
        return true;
    }
    std::uint32_t delivered = 0;
    const bool read_ok = platform::read(handle_, destination, byte_count, &delivered);
    position_ += delivered;
    return read_ok && delivered == byte_count;
}

bool input_file::skip_to(std::uint64_t offset) noexcept {
    std::array<std::uint8_t, 4096> discard;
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
    is_open_ = false;
    return platform::close(handle_);
}

}  // namespace tavbmp

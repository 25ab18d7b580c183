#include "read/compressed_input.h"

#include <cstring>

namespace tavbmp {

compressed_input::compressed_input(input_source& source) noexcept
    // Bytes in memory are all held already and need no buffer.
    : source_(source),
      buffer_(source.exhausted() ? 0 : buffer_bytes),
      next_(source.held()),
      end_(source.held() + source.held_count()),
      ended_(source.exhausted()) {
    if (ended_) {
        source_.consume(source_.held_count());
    } else {
        next_ = end_ = buffer_.data();
    }
}

std::size_t compressed_input::available(std::size_t count) noexcept {
    if (static_cast<std::size_t>(end_ - next_) < count && !ended_) {
        refill();
    }
    return static_cast<std::size_t>(end_ - next_);
}

void compressed_input::refill() noexcept {
    std::uint8_t* start = buffer_.data();
    const auto kept = static_cast<std::size_t>(end_ - next_);
    std::memmove(start, next_, kept);
    std::uint32_t delivered = 0;
    // Fewer bytes than asked for: the file ended, or a read failed; either
    // way nothing more comes.
    ended_ = !source_.read_exact(start + kept, static_cast<std::uint32_t>(buffer_bytes - kept),
                                 &delivered);
    next_ = start;
    end_ = start + kept + delivered;
}

}  // namespace tavbmp

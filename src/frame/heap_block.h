// One heap block from the platform allocator, released when it goes out of
// scope, on every path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/platform.h"

namespace tavbmp {

class heap_block {
public:
    explicit heap_block(std::size_t byte_count) noexcept
        : block_(static_cast<std::uint8_t*>(platform::allocate(byte_count == 0 ? 1 : byte_count))) {
    }
    heap_block(const heap_block&) = delete;
    heap_block& operator=(const heap_block&) = delete;
    ~heap_block() { platform::release(block_); }

    explicit operator bool() const noexcept { return block_ != nullptr; }
    std::uint8_t* data() const noexcept { return block_; }

private:
    std::uint8_t* block_;
};

}  // namespace tavbmp

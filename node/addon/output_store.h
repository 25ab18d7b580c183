// Where a call puts the pixels or the file bytes it makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace tavbmp_node {

// The block the library writes into. A synchronous call reserves a Buffer on
// the JavaScript thread, so that the library writes straight into what the
// caller gets; a call on the thread pool may not touch JavaScript, so it
// reserves a heap block that becomes the Buffer's memory when it is done.
class output_store {
public:
    output_store() = default;
    output_store(const output_store&) = delete;
    output_store& operator=(const output_store&) = delete;
    virtual ~output_store() = default;

    // A block of `bytes` bytes (more than 0), which replaces the one reserved
    // before, if any; null when it cannot be had.
    virtual std::uint8_t* reserve(std::size_t bytes) noexcept = 0;
};

// The thread pool's store: a block of the C heap, freed with the store unless
// it was released to a Buffer.
class heap_store final : public output_store {
public:
    heap_store() = default;
    ~heap_store() override { std::free(block_); }

    std::uint8_t* reserve(std::size_t bytes) noexcept override {
        std::free(block_);
        block_ = static_cast<std::uint8_t*>(std::malloc(bytes));
        return block_;
    }

    std::uint8_t* block() const noexcept { return block_; }

    // Hands the block to its new owner, who frees it with std::free.
    std::uint8_t* release() noexcept {
        std::uint8_t* block = block_;
        block_ = nullptr;
        return block;
    }

private:
    std::uint8_t* block_ = nullptr;
};

}  // namespace tavbmp_node

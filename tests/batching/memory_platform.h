// A platform layer over files held in memory, for the tests of batched
// reading and writing: it can make a read or a write fail at any byte, a
// close fail, and it records how far reads went and what was allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace tavbmp::test::memory_platform {

using bytes = std::vector<std::uint8_t>;

// What the library did since the last reset.
struct record {
    std::uint64_t furthest_read = 0;  // bytes of the file delivered, in total
    int allocations = 0;
    std::size_t largest_allocation = 0;
    std::vector<std::string> messages;
};

// Forgets every file, failure and record.
void reset();

void put_file(const std::string& name, const bytes& content);
// The bytes written to `name` so far (empty when none).
const bytes& file(const std::string& name);

// A read that would take the file past `byte_count` bytes delivers up to
// there and fails.
void fail_reads_after(std::uint64_t byte_count);
// A write that would take the file past `byte_count` bytes accepts up to
// there and fails with `code`.
void fail_writes_after(std::uint64_t byte_count, platform::error_code code);
// Closing a written file fails with `code`.
void fail_write_close(platform::error_code code);

const record& recorded();

}  // namespace tavbmp::test::memory_platform

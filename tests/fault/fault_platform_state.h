// Shared by the substitute's single and batched calls: one read or write,
// single or batched, is one call of its operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fault/fault_platform.h"
#include "frame/platform.h"

namespace tavbmp::platform {

// The substitute's stream: a C stream, as the saver's real one.
struct write_stream {
    std::FILE* file;
};

}  // namespace tavbmp::platform

namespace tavbmp::fault {

struct read_span {
    void* destination;
    std::uint64_t byte_count;
};

struct write_span {
    const void* source;
    std::uint64_t byte_count;
};

// Counts a call of `op`; the injection armed for it, if any.
const injection* next_call(operation op);

// Reads the spans in order, as one read of their total, with any armed fault applied.
bool faulty_read(std::intptr_t handle, const read_span* spans, std::size_t span_count,
                 std::uint64_t* bytes_delivered);

// Writes the spans in order; the number of bytes accepted.
std::uint64_t faulty_write(std::FILE* file, const write_span* spans, std::size_t span_count);

}  // namespace tavbmp::fault

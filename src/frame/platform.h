// The operating-system services the library uses, and nothing else.
//
// Exactly one implementation is linked into the library: platform_posix.cpp
// on Linux, platform_win32.cpp on Windows. Tests may link a substitute.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavbmp::platform {

// An open file for reading, positioned where the previous read stopped.
struct read_handle {
    std::intptr_t value;
};

// Opens an existing file for reading, sharing it with other readers only.
// Returns false when it cannot be opened (missing, a folder, no access).
bool open_for_reading(const char* file_name, read_handle* handle) noexcept;

// Reads up to byte_count bytes. Returns false on an error; at the end of the
// file it returns true with fewer bytes delivered than asked for.
bool read(read_handle handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept;

// Returns false when closing failed.
bool close(read_handle handle) noexcept;

// A buffered output stream, created or truncated.
struct write_stream;

// Null when the file cannot be created.
write_stream* open_for_writing(const char* file_name) noexcept;

// Returns the number of bytes the stream accepted.
std::size_t write(write_stream* stream, const void* source, std::size_t byte_count) noexcept;

// Flushes and closes; returns false when buffered bytes could not be written.
bool close(write_stream* stream) noexcept;

// The calling thread's last-error code.
using error_code = std::uint32_t;
error_code last_error() noexcept;
void set_last_error(error_code code) noexcept;
// The code of an argument refused as invalid.
error_code invalid_parameter_error() noexcept;

// Null when memory is exhausted.
void* allocate(std::size_t byte_count) noexcept;
void release(void* block) noexcept;

// Writes one whole diagnostic line to standard output.
void print_message(const char* message) noexcept;

}  // namespace tavbmp::platform

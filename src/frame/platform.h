// The operating-system services the library uses, and nothing else.
//
// Exactly one implementation is linked into the library: platform_posix.cpp
// on Linux, platform_win32.cpp on Windows. Tests may link a substitute.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavbmp::platform {

// A file name as the caller passed it, handed to the system unchanged: a
// byte string in the system's code page, or, from the Windows entry points
// that take one, UTF-16 for the wide system calls. Exactly one is set.
struct file_name {
    const char* narrow;
    const wchar_t* wide;

    // A null name is a file that cannot be opened, whatever the system makes of it.
    bool missing() const noexcept { return narrow == nullptr && wide == nullptr; }
};

// An open file for reading, positioned where the previous read stopped.
struct read_handle {
    std::intptr_t value;
};

// The first bytes of a file, read as it is opened: a small file arrives
// whole with the open, and a large one's headers with it.
struct opening_read {
    void* destination;
    std::uint32_t byte_count;       // asked for; 0 reads nothing
    std::uint32_t bytes_delivered;  // set by open_for_reading
    bool read_ok;                   // set by open_for_reading: false on an error
};

// Opens an existing file for reading, sharing it with other readers only, and
// reads up to start->byte_count bytes from its start in one request: a file
// that holds them delivers them all, but a pipe may deliver fewer before its
// end, so fewer bytes do not mean the end of the file (none do). Returns false
// when it cannot be opened (missing, a folder, no access); otherwise the
// handle stands where the read stopped.
bool open_for_reading(file_name name, read_handle* handle, opening_read* start) noexcept;

// Reads up to byte_count bytes. Returns false on an error; at the end of the
// file it returns true with fewer bytes delivered than asked for.
bool read(read_handle handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept;

// Returns false when closing failed.
bool close(read_handle handle) noexcept;

// One destination of a scattered read.
struct read_piece {
    void* destination;
    std::uint32_t byte_count;
};

// Reads the next bytes of the file into the pieces, in order, as one read of
// their total would: piece k is filled before piece k + 1 receives a byte,
// and no byte past the total is read from the file. *bytes_delivered is the
// number of bytes that arrived, counted from the start of the first piece.
// Returns false on an error, with *bytes_delivered telling how far the pieces
// were filled before it; at the end of the file it returns true with fewer
// bytes delivered than asked for. Any number of pieces (0 reads nothing); the
// implementation splits them into as many system calls as it needs (at worst
// one per piece), resuming after partial transfers and interruptions.
bool read_scattered(read_handle handle, const read_piece* pieces, std::size_t piece_count,
                    std::uint64_t* bytes_delivered) noexcept;

// An output stream, created or truncated; it may buffer what it is given.
struct write_stream;

// Null when the file cannot be created.
write_stream* open_for_writing(file_name name) noexcept;

// One source of a gathered write.
struct write_piece {
    const void* source;
    std::uint32_t byte_count;
};

// Writes the pieces, in order, as one write of their concatenation would.
// Returns the number of bytes accepted: their total on success; anything less
// is a failure, and last_error() then holds the failing call's code (never 0).
// Bytes may sit in a buffer until close(), which reports failing to write
// them. Any number of pieces; the implementation splits them into as many
// system calls as it needs, resuming after partial transfers and interruptions.
std::uint64_t write_gathered(write_stream* stream, const write_piece* pieces,
                             std::size_t piece_count) noexcept;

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

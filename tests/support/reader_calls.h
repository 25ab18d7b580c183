// The readers called as a host calls them, with everything each call leaves
// behind recorded (and the guarded buffers the writer of memory uses too): its status, what it
// printed, the record or the cells, the caller's buffer (followed by guard bytes that must never
// change) and, for the readers of bytes in memory, whether the last-error code was kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {

inline constexpr std::uint8_t buffer_fill = 0xAA;  // the caller's buffer before the call
inline constexpr std::size_t buffer_guard_bytes = 16;
// A caller's buffer of `capacity` bytes and the guard bytes after it, as they
// are before a call, and must stay after a call that writes nothing.
inline bytes untouched_buffer(std::size_t capacity) {
    return bytes(capacity + buffer_guard_bytes, buffer_fill);
}
inline constexpr std::int32_t unset_cell = -7;
inline constexpr bmp_info unset_record = {-7, -7, -7, -7, -7};

// The five fields, for comparisons that print them when they differ.
inline std::array<std::int32_t, 5> fields(const bmp_info& info) {
    return {info.width, info.height, info.bits_per_pixel, info.resolution, info.height_again};
}

struct header_result {
    bmp_status status = 0;
    std::string printed;
    bmp_info info = unset_record;
    bool last_error_kept = true;
};

struct load_result {
    bmp_status status = 0;
    std::string printed;
    std::int32_t width = unset_cell;
    std::int32_t height = unset_cell;
    bytes buffer;  // `capacity` bytes, then the guard bytes
    bool last_error_kept = true;
};

header_result query_file(const std::string& file);
header_result query_memory(const std::uint8_t* data, std::size_t size);

// A load into a buffer of `capacity` bytes, passed as null when `null_pixels`.
load_result load_bounded(const std::string& file, std::size_t capacity, bool null_pixels = false);
load_result load_memory(const std::uint8_t* data, std::size_t size, std::size_t capacity,
                        bool null_pixels = false);

// The same bytes as a file or in memory: the two bounded loads a host can use.
enum class bounded_reader { file, memory };
inline constexpr bounded_reader both_bounded_readers[] = {bounded_reader::file,
                                                          bounded_reader::memory};
const char* name_of(bounded_reader reader);
// Loads `content` through `reader`; for the file reader, from a file in `dir`.
load_result load_with(bounded_reader reader, const scratch_dir& dir, const bytes& content,
                      std::size_t capacity, bool null_pixels = false);

}  // namespace tavbmp::test

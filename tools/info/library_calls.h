// The two reading entry points, called for real through the library as a
// host calls them: read_BMP_header first, then read_BMP_file, in its bounded
// form (read_BMP_file_bounded), into a buffer of exactly the bmp_buffer_size
// of the header's record. The bounded form answers as read_BMP_file does, and
// -4 only for a file that grew after its header was read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "system.h"
#include "tavbmp.h"

namespace tavbmp::info {

// The largest buffer the tool allocates to load a file: past it, a file's
// reason comes from its headers and its size alone.
inline constexpr std::int64_t largest_load_buffer = std::int64_t{1} << 30;

// What read_BMP_file needs from the caller for a header record.
struct buffer_need {
    enum class kind {
        none,     // no pixel is written: depth not loaded, or no rows to place
        refused,  // the shape is refused before any row is read
        bytes,    // `bytes` bytes, in `layout`
    } need;
    std::int64_t bytes;
    const char* layout;  // "mono" or "bgr" when pixels are written, else null
};
buffer_need buffer_for(const bmp_info& info) noexcept;

enum class load_state {
    loaded,      // the reader was called
    over_limit,  // the buffer is larger than largest_load_buffer
    no_memory,   // the buffer could not be allocated
};

// A buffer of `bytes` bytes for a load, left uninitialised (the tool never
// reads the pixels back), or the reason there is none: a load is not called
// without its buffer.
struct load_buffer {
    load_state state = load_state::loaded;
    std::unique_ptr<std::uint8_t[]> pixels;  // null for 0 bytes
};
load_buffer allocate_load_buffer(std::uint64_t bytes);

struct library_results {
    bmp_status header_status = 0;
    std::string header_message;         // what read_BMP_header printed, line feed included
    std::optional<bmp_info> info;       // the record, when read_BMP_header filled it
    std::optional<buffer_need> buffer;  // from the record
    load_state load = load_state::loaded;
    bmp_status load_status = 0;  // when loaded
    std::string load_message;
};

library_results call_library(const std::string& name, output_catcher& catcher);

}  // namespace tavbmp::info

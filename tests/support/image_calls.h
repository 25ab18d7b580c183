// The converting reader called as a host calls it, with everything each call
// leaves behind recorded: its status, what it printed, the cells, the
// caller's buffer (followed by guard bytes that must never change) and
// whether the last-error code was kept. Also what its pixels mean: the bytes
// of a layout from RGBA, and the pixel bytes of a buffer without what lies
// between its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/bmp_builder.h"
#include "support/reader_calls.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {

inline constexpr std::int32_t all_layouts[] = {BMP_LAYOUT_GRAY, BMP_LAYOUT_BGR, BMP_LAYOUT_RGB,
                                               BMP_LAYOUT_BGRA, BMP_LAYOUT_RGBA};
const char* layout_name(std::int32_t layout);
// Bytes of one pixel of a known layout.
std::size_t layout_bytes(std::int32_t layout);

struct image_call {
    bmp_status status = 0;
    std::string printed;
    std::int32_t width = unset_cell;
    std::int32_t height = unset_cell;
    bytes buffer;  // `capacity` bytes (none for a null buffer), then the guard bytes
    bool last_error_kept = true;
};

// What a host asks of read_BMP_image: a buffer of `capacity` bytes (passed as
// null when `null_pixels`), a layout and a stride.
struct image_request {
    std::size_t capacity;
    std::int32_t layout;
    std::int32_t stride = 0;
    bool null_pixels = false;
};

image_call read_image_file(const std::string& file, const image_request& request);
image_call read_image_memory(const std::uint8_t* data, std::size_t size,
                             const image_request& request);

// The same bytes as a file or in memory.
enum class image_reader { file, memory };
inline constexpr image_reader both_image_readers[] = {image_reader::file, image_reader::memory};
const char* name_of(image_reader reader);
// Reads `content` through `reader`; for the file reader, from a file in `dir`.
// The memory reader gets a copy of exactly its size, so that a read past the
// end is caught.
image_call read_image_with(image_reader reader, const scratch_dir& dir, const bytes& content,
                           const image_request& request);

// A file's bytes held both ways, written to a file once: for tests that read
// the same bytes many times through both forms.
class image_file {
public:
    image_file(const scratch_dir& dir, const bytes& content);
    image_call read(image_reader reader, const image_request& request) const;
    const bytes& content() const { return content_; }

private:
    bytes content_;
    std::string path_;
};

header_result describe_file(const std::string& file);
header_result describe_memory(const std::uint8_t* data, std::size_t size);

// An image of `pixel_count` RGBA pixels in `layout`: BGRA and RGBA with
// alpha, BGR and RGB the colour bytes, GRAY the luma
// (19595 R + 38470 G + 7471 B + 32768) >> 16.
bytes rgba_to_layout(const bytes& rgba, std::int32_t layout);

// The pixel bytes of `height` rows `stride` apart (0: tight), each `width`
// pixels of `layout`, without the bytes between them.
bytes pixel_bytes_of(const bytes& buffer, std::int32_t width, std::int32_t height,
                     std::int32_t layout, std::int32_t stride = 0);

}  // namespace tavbmp::test

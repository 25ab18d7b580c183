// Every result the benchmark times is checked once, untimed: a contender that
// is fast but wrong fails the run instead of winning it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_image.h"

namespace bench {

[[noreturn]] void fail(const std::string& what);

// tavbmp's loaded buffer (read_BMP_file's layout) against the generated
// caller pixels (depths 1, 8 and 24; a 4-bit image has no caller layout).
void check_loaded(const image_case& image, const std::vector<std::uint8_t>& pixels,
                  const std::vector<std::uint8_t>& loaded);

// Another of tavbmp's loads of the same file: byte for byte the same buffer.
void check_same_load(const std::vector<std::uint8_t>& expected,
                     const std::vector<std::uint8_t>& got, const std::string& who);

// A peer's load, packed RGB rows top row first, against tavbmp's loaded buffer.
void check_peer_rgb(const image_case& image, const std::vector<std::uint8_t>& loaded,
                    const std::uint8_t* rgb, const std::string& who);

// A save that must give exactly the expected file bytes.
void check_saved_bytes(const std::vector<std::uint8_t>& expected, const std::uint8_t* bytes,
                       std::size_t size, const std::string& who);

// A peer's saved BMP file (any depth tavbmp loads): read back with
// read_BMP_file_mem, every pixel must be the caller's.
void check_saved_pixels(const image_case& image, const std::vector<std::uint8_t>& pixels,
                        const std::uint8_t* bytes, std::size_t size, const std::string& who);

// The bytes of a file, all of them.
std::vector<std::uint8_t> file_contents(const std::string& path);

}  // namespace bench

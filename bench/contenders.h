// The operations the benchmark times. Each returns false when it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_images.h"

namespace bench {

// The limit of a load: one read() of the whole file into `buffer`.
bool read_whole_file(const std::string& path, std::uint8_t* buffer, std::size_t file_size);

// The limit of a save: one write() of the file's bytes into a new file.
bool write_whole_file(const std::string& path, const std::uint8_t* bytes, std::size_t file_size);

// Reads every byte once and writes none (the bytes are folded into one word
// that is kept): with writing the output once, the least a palette load
// from memory can do.
void read_once(const std::uint8_t* bytes, std::size_t byte_count);

// stb_image's load of the file, its pixels freed again; the RGB pixels are
// kept in `kept_rgb` when it is not null (and must be freed with free_stb).
bool stb_load(const std::string& path, std::uint8_t** kept_rgb = nullptr);
// The same over a BMP file held in memory (stbi_load_from_memory).
bool stb_load_memory(const std::uint8_t* data, std::size_t size, std::uint8_t** kept_rgb = nullptr);
void free_stb(std::uint8_t* rgb);

// The caller's pixels (grey or BGR) as stb_image_write takes them: grey as
// it is, colour as red, green, blue.
std::vector<std::uint8_t> stb_write_layout(int depth, const std::vector<std::uint8_t>& pixels);

// stb_image_write's save of `channels` bytes per pixel, top row first. It
// always writes a 24-bit file.
bool stb_save(const std::string& path, const std::uint8_t* pixels, std::int32_t width,
              std::int32_t height, int channels);
// The same into memory (stbi_write_bmp_to_func): the pieces it hands over are
// appended at `out`, their count in *size; false when they need more than
// `capacity`.
bool stb_save_memory(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                     const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                     int channels);

// stb_image's load into a host's layout: stbi_load (or stbi_load_from_memory)
// asked for 3 channels (RGB) or 4 (RGBA), and for BGRA red and blue swapped
// in place by a plain loop, as a host would. With `kept`, the pixels in
// tight rows, top row first. False when stb_image does not decode the file.
bool stb_load_layout(const encoded_image& image, std::int32_t layout,
                     std::vector<std::uint8_t>* kept = nullptr);

}  // namespace bench

// The operations the benchmark times. Each returns false when it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The limit of a load: one read() of the whole file into `buffer`.
bool read_whole_file(const std::string& path, std::uint8_t* buffer, std::size_t file_size);

// The limit of a save: one write() of the file's bytes into a new file.
bool write_whole_file(const std::string& path, const std::uint8_t* bytes, std::size_t file_size);

// stb_image's load of the file, its pixels freed again; the RGB pixels are
// kept in `kept_rgb` when it is not null (and must be freed with free_stb).
bool stb_load(const std::string& path, std::uint8_t** kept_rgb = nullptr);
void free_stb(std::uint8_t* rgb);

// stb_image_write's save of `channels` bytes per pixel, top row first. It
// always writes a 24-bit file.
bool stb_save(const std::string& path, const std::uint8_t* pixels, std::int32_t width,
              std::int32_t height, int channels);

}  // namespace bench

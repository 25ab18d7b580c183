#include "contenders.h"

#include <fcntl.h>
#include <unistd.h>

#include <stb_image.h>
#include <stb_image_write.h>

namespace bench {

bool read_whole_file(const std::string& path, std::uint8_t* buffer, std::size_t file_size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t got = ::read(descriptor, buffer, file_size);
    ::close(descriptor);
    return got == static_cast<ssize_t>(file_size);
}

bool write_whole_file(const std::string& path, const std::uint8_t* bytes, std::size_t file_size) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t put = ::write(descriptor, bytes, file_size);
    return ::close(descriptor) == 0 && put == static_cast<ssize_t>(file_size);
}

bool stb_load(const std::string& path, std::uint8_t** kept_rgb) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* rgb = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (rgb == nullptr) {
        return false;
    }
    if (kept_rgb != nullptr) {
        *kept_rgb = rgb;
    } else {
        stbi_image_free(rgb);
    }
    return true;
}

void free_stb(std::uint8_t* rgb) {
    stbi_image_free(rgb);
}

bool stb_save(const std::string& path, const std::uint8_t* pixels, std::int32_t width,
              std::int32_t height, int channels) {
    return stbi_write_bmp(path.c_str(), width, height, channels, pixels) != 0;
}

}  // namespace bench

/*
 * Does the work the benchmark times: whole-file reads and writes, a pass that only reads memory,
 * and loads and saves through stb. Pixels decoded by stb_image are either handed to the caller or
 * freed before the function returns, so a timed load includes their release. A save into memory
 * runs through a callback that appends each piece to the caller's buffer and remembers whether one
 * did not fit.
 */
#include "contenders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include <stb_image.h>
#include <stb_image_write.h>

#include "tavbmp.h"

namespace bench {

namespace {

// Where read_once leaves its word, so that the compiler keeps the reads.
volatile std::uint64_t read_once_result;

// stbi_write_bmp_to_func's destination.
struct memory_output {
    std::uint8_t* out;
    std::size_t capacity;
    std::size_t size;
    bool overflowed;
};

// A void callback cannot stop the writer, so a piece that does not fit only sets the flag: with
// capacity 100 and size 90, a piece of 20 is dropped. Later pieces are dropped too, even small
// ones, so the stored bytes have no gap.
void append_to_memory(void* context, void* bytes, int byte_count) {
    auto* output = static_cast<memory_output*>(context);
    const auto count = static_cast<std::size_t>(byte_count);
    // size never exceeds capacity, so this subtraction cannot wrap.
    if (output->overflowed || count > output->capacity - output->size) {
        output->overflowed = true;
        return;
    }
    std::memcpy(output->out + output->size, bytes, count);
    output->size += count;
}

// Passes ownership of the pixels to the caller when kept_rgb is given. After a failed decode
// *kept_rgb is left as it was.
bool keep_or_free(stbi_uc* rgb, std::uint8_t** kept_rgb) {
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

}  // namespace

bool read_whole_file(const std::string& path, std::uint8_t* buffer, std::size_t file_size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t got = ::read(descriptor, buffer, file_size);
    ::close(descriptor);
    // A short read counts as a failure, and so does -1, as the comparison is signed.
    return got == static_cast<ssize_t>(file_size);
}

bool write_whole_file(const std::string& path, const std::uint8_t* bytes, std::size_t file_size) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t put = ::write(descriptor, bytes, file_size);
    // close() comes first in the expression, so the descriptor is released even after a failed
    // write, and an error from it fails the save.
    return ::close(descriptor) == 0 && put == static_cast<ssize_t>(file_size);
}

void read_once(const std::uint8_t* bytes, std::size_t byte_count) {
    // Four 16-byte registers a step: as fast as the memory delivers.
    using block = std::uint64_t __attribute__((vector_size(16)));
    block folded[4] = {};
    std::size_t k = 0;
    // Takes 64 bytes a step and leaves at most 63 to the loop below: of 150 bytes, 128 go here and
    // 22 there.
    for (; k + sizeof folded <= byte_count; k += sizeof folded) {
        for (int lane = 0; lane < 4; ++lane) {
            block next;
            // memcpy lets bytes start at any address, where reading through a block pointer would
            // need 16-byte alignment.
            std::memcpy(&next, bytes + k + lane * sizeof(block), sizeof next);
            folded[lane] ^= next;
        }
    }
    std::uint64_t word = 0;
    for (; k < byte_count; ++k) {
        word ^= bytes[k];
    }
    const block all = folded[0] ^ folded[1] ^ folded[2] ^ folded[3];
    read_once_result = word ^ all[0] ^ all[1];
}

bool stb_load(const std::string& path, std::uint8_t** kept_rgb) {
    int width = 0;
    int height = 0;
    int channels = 0;
    return keep_or_free(stbi_load(path.c_str(), &width, &height, &channels, 3), kept_rgb);
}

bool stb_load_memory(const std::uint8_t* data, std::size_t size, std::uint8_t** kept_rgb) {
    int width = 0;
    int height = 0;
    int channels = 0;
    return keep_or_free(
        stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 3),
        kept_rgb);
}

void free_stb(std::uint8_t* rgb) {
    stbi_image_free(rgb);
}

std::vector<std::uint8_t> stb_write_layout(int depth, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> swapped = pixels;
    if (depth == 24) {
        // Only the outer two bytes of a pixel change places: 10, 20, 30 becomes 30, 20, 10.
        for (std::size_t k = 0; k + 2 < swapped.size(); k += 3) {
            std::swap(swapped[k], swapped[k + 2]);
        }
    }
    return swapped;
}

bool stb_save(const std::string& path, const std::uint8_t* pixels, std::int32_t width,
              std::int32_t height, int channels) {
    return stbi_write_bmp(path.c_str(), width, height, channels, pixels) != 0;
}

bool stb_save_memory(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                     const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                     int channels) {
    memory_output output{out, capacity, 0, false};
    // The writer does not learn of dropped pieces, so the flag is checked beside its result. *size
    // is set only on success.
    if (stbi_write_bmp_to_func(append_to_memory, &output, width, height, channels, pixels) == 0 ||
        output.overflowed) {
        return false;
    }
    *size = output.size;
    return true;
}

bool stb_load_layout(const encoded_image& image, std::int32_t layout,
                     std::vector<std::uint8_t>* kept) {
    const int channels = layout == BMP_LAYOUT_RGB ? 3 : 4;
    int width = 0;
    int height = 0;
    int stored_channels = 0;
    stbi_uc* pixels =
        image.from_memory
            ? stbi_load_from_memory(image.bytes.data(), static_cast<int>(image.bytes.size()),
                                    &width, &height, &stored_channels, channels)
            : stbi_load(image.path.c_str(), &width, &height, &stored_channels, channels);
    if (pixels == nullptr) {
        return false;
    }
    const std::size_t byte_count = static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) *
                                   static_cast<std::size_t>(channels);
    if (layout == BMP_LAYOUT_BGRA) {
        for (std::size_t k = 0; k < byte_count; k += 4) {
            std::swap(pixels[k], pixels[k + 2]);
        }
    }
    // Copied after the swap, so kept has the order of the requested layout.
    if (kept != nullptr) {
        kept->assign(pixels, pixels + byte_count);
    }
    stbi_image_free(pixels);
    return true;
}

}  // namespace bench

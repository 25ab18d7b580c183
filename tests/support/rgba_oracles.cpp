/*
 * Decodes images with two outside decoders and returns both kinds of result in one shape, 8-bit
 * RGBA with its width and height. A PNG is decoded in this process by stb_image, while a list of
 * files goes to a Python script started through the shell. That script gets the list as a text
 * file and leaves one output per input, named by its position in the list, so the order of the
 * files is what ties a result to its source. An empty optional stands for an image or a decoder
 * that could not be had.
 */
#include "support/rgba_oracles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef TAVBMP_HAVE_STB_IMAGE
#include "stb/stb_image.h"
#endif

namespace tavbmp::test {

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Only the exit status counts, so the output is dropped: a candidate that fails the probe leaves
// no noise in the test log.
bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The Python that has Pillow: $TAVBMP_PYTHON, Debian's own, or python3.
std::optional<std::string> python_with_pillow() {
    // Tried in order, and the first that can import Pillow wins. A TAVBMP_PYTHON that cannot
    // import it does not end the search.
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("TAVBMP_PYTHON")) {
        candidates.emplace_back(chosen);
    }
    candidates.insert(candidates.end(), {"/usr/bin/python3", "python3"});
    for (const std::string& python : candidates) {
        if (runs(quoted(python) + " -c 'import PIL.Image'")) {
            return python;
        }
    }
    return std::nullopt;
}

// The layout is width and height, 4 bytes each with the lowest byte first, then 4 bytes per pixel:
// a 2 x 3 image takes 8 + 24 = 32 bytes. A file that is absent reads as empty, falls under the 8
// bytes and gives no image.
std::optional<rgba_image> read_pillow_output(const fs::path& path) {
    const bytes content = read_whole_file(path.string());
    if (content.size() < 8) {
        return std::nullopt;
    }
    const auto u32 = [&](std::size_t at) {
        return static_cast<int>(content[at] | content[at + 1] << 8 | content[at + 2] << 16 |
                                content[at + 3] << 24);
    };
    rgba_image image{u32(0), u32(4), bytes(content.begin() + 8, content.end())};
    if (image.rgba.size() !=
        4 * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return std::nullopt;
    }
    return image;
}
#endif

}  // namespace

bool png_decoder_available() {
#ifdef TAVBMP_HAVE_STB_IMAGE
    return true;
#else
    return false;
#endif
}

std::optional<rgba_image> load_png_rgba(const std::string& path) {
#ifdef TAVBMP_HAVE_STB_IMAGE
    int width = 0, height = 0, channels = 0;
    rgba_image image;
    // Wide files are loaded at full depth because stbi_load would cut them to 8 bits by its own
    // rule, not by the rounding below.
    if (stbi_is_16_bit(path.c_str()) != 0) {
        stbi_us* wide = stbi_load_16(path.c_str(), &width, &height, &channels, 4);
        if (wide == nullptr) {
            return std::nullopt;
        }
        const std::size_t count =
            4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        image.rgba.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            // Adding half the divisor rounds to the nearest value: 128 gives 65407 / 65535 = 0,
            // 129 gives 65662 / 65535 = 1, and 65535 gives 255.
            image.rgba[k] = static_cast<std::uint8_t>((wide[k] * 255u + 32767u) / 65535u);
        }
        stbi_image_free(wide);
    } else {
        stbi_uc* narrow = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (narrow == nullptr) {
            return std::nullopt;
        }
        image.rgba.assign(narrow, narrow + 4 * static_cast<std::size_t>(width) *
                                               static_cast<std::size_t>(height));
        stbi_image_free(narrow);
    }
    image.width = width;
    image.height = height;
    return image;
#else
    static_cast<void>(path);
    return std::nullopt;
#endif
}

std::optional<std::vector<std::optional<rgba_image>>> decode_with_pillow(
    const std::vector<std::string>& files, const scratch_dir& dir, std::string* why_not) {
#ifdef _WIN32
    static_cast<void>(files), static_cast<void>(dir);
    *why_not = "Pillow is run by the Linux build";
    return std::nullopt;
#else
    const std::optional<std::string> python = python_with_pillow();
    if (!python) {
        *why_not = "Pillow is not installed (Debian package python3-pil)";
        return std::nullopt;
    }
    const std::string list = dir.path("pillow-files.txt");
    {
        // The inner block closes the stream, so the list is flushed to disk before the script is
        // started.
        std::ofstream out(list, std::ios::binary);
        for (const std::string& file : files) {
            out << file << '\n';
        }
    }
    const std::string out_dir = dir.path("pillow");
    fs::create_directories(out_dir);
    const std::string command = quoted(*python) + " " + quoted(TAVBMP_PILLOW_SCRIPT) + " " +
                                quoted(list) + " " + quoted(out_dir);
    if (std::system(command.c_str()) != 0) {
        *why_not = "the Pillow script failed: " + command;
        return std::nullopt;
    }
    std::vector<std::optional<rgba_image>> decoded;
    // One entry is added per input even when its output cannot be read, so entry k always belongs
    // to files[k].
    for (std::size_t k = 0; k < files.size(); ++k) {
        decoded.push_back(read_pillow_output(fs::path(out_dir) / (std::to_string(k) + ".rgba")));
    }
    return decoded;
#endif
}

}  // namespace tavbmp::test

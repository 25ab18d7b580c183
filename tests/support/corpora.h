// The public corpora beside the repository (BMP Suite and the real-world
// collection), listed file by file, and what a file's headers say about how
// its pixels are stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"

namespace tavbmp::test {

std::filesystem::path bmpsuite_root();
std::filesystem::path realworld_root();

struct corpus_file {
    std::string name;  // relative to the corpus root, '/' between folders
    std::filesystem::path path;
};

// Every regular file under `root` (or under the listed folders of it), in
// name order.
std::vector<corpus_file> corpus_files(const std::filesystem::path& root,
                                      const std::vector<std::string>& folders = {});

// The fields of a file's headers a test sorts files by; a field the header
// does not hold is 0.
struct stored_format {
    std::uint32_t header_size = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t compression = 0;
    std::int32_t width = 0;   // as stored (OS/2 1.x: 16 bits, unsigned)
    std::int32_t height = 0;  // as stored, negative for top-down rows
    std::int32_t x_pixels_per_metre = 0;
};
stored_format stored_format_of(const bytes& file);

}  // namespace tavbmp::test

/*
 * Patches little-endian fields into a built BMP, here to append an embedded profile that the
 * header points to.
 */
#include "later_headers.h"

namespace tavbmp::test {

bytes with_field(bytes file, std::size_t offset, std::uint32_t value) {
    // Lowest byte first: 0x4D424544 is stored as 44 45 42 4D. A field past the end throws from
    // at().
    for (std::size_t k = 0; k < 4; ++k) {
        file.at(offset + k) = static_cast<std::uint8_t>(value >> (8 * k));
    }
    return file;
}

bytes profiled_alpha_image() {
    bmp_builder image;
    image.width = 2;
    image.height = 2;
    image.bit_count = 32;
    image.compression = 3;
    image.header_size = 124;
    image.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    image.pixels.assign(16, 0x80);
    bytes file = image.build();
    // Taken before the insert, while the file's size is still the offset where the profile will
    // start.
    const auto profile_start = static_cast<std::uint32_t>(file.size());
    file.insert(file.end(), {1, 2, 3, 4});
    file = with_field(file, colour_space_offset, embedded);
    // The header counts the profile's place from its own start.
    constexpr std::size_t profile_data_offset = 14 + 112;
    constexpr std::size_t profile_size_offset = 14 + 116;
    file = with_field(file, profile_data_offset, profile_start - 14);
    file = with_field(file, profile_size_offset, 4);
    constexpr std::size_t file_size_offset = 2;
    // Last, because the insert above made the file longer.
    return with_field(file, file_size_offset, static_cast<std::uint32_t>(file.size()));
}

}  // namespace tavbmp::test

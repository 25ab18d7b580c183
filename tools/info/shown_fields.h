// The header fields a report shows, each taken from the one source that has
// it: read_BMP_description for every field it carries; for a file it
// refuses, read_BMP_header's record (width, height, depth) and the stored
// fields (information header size, compression). A field no source has is
// nullopt: the text leaves it out, the JSON says null.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "description_call.h"
#include "library_calls.h"
#include "stored_fields.h"

namespace tavbmp::info {

struct colour_profile {
    std::uint32_t offset;  // from the start of the file
    std::uint32_t size;    // 0 when there is none
};

struct shown_fields {
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;  // as stored: negative when the rows are top-down
    std::optional<std::int32_t> depth;
    std::optional<std::uint32_t> header_size;
    std::optional<std::uint32_t> compression;
    std::optional<std::int32_t> x_pixels_per_metre;
    std::optional<std::int32_t> y_pixels_per_metre;
    // The description's alone.
    std::optional<std::int32_t> palette_entries;  // entries the file supplies
    std::optional<std::array<std::uint32_t, 4>>
        masks;  // red, green, blue, alpha; 0 for palette files
    std::optional<bool> has_alpha;
    std::optional<std::uint32_t> colour_space;  // headers of 108 bytes and more hold one
    std::optional<colour_profile> profile;
};

shown_fields choose_shown_fields(const description_results& described,
                                 const library_results& results, const stored_fields& stored);

}  // namespace tavbmp::info

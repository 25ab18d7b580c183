// Names for header values: compression methods, information header kinds,
// colour spaces, and what a file that is not a BMP may be instead.
#pragma once

#include <cstdint>
#include <string>

namespace tavbmp::info {

struct value_name {
    const char* key;    // for JSON: lower case, stable
    const char* words;  // for people
};

// The compression field means other things in an OS/2 2.x (64-byte) header.
value_name compression_name(std::uint32_t compression, std::uint32_t header_size) noexcept;

value_name header_kind(std::uint32_t header_size) noexcept;

// bV4CSType: four letters stored as a number, or 0 for calibrated RGB.
value_name colour_space_name(std::uint32_t colour_space) noexcept;

// A linked profile is a file name; an embedded one, the profile itself.
bool names_linked_profile(std::uint32_t colour_space) noexcept;

// The first two bytes of a file, shown as text where they are printable, with
// a guess at the file's kind when they are a well-known signature.
std::string describe_signature(std::uint16_t first_two_bytes);

}  // namespace tavbmp::info

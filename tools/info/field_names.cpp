/*
 * Turns raw header numbers into pairs of strings, a stable key and words for people, through
 * switches that end in a default, so an unlisted value still gets a name. The pairs point at
 * string literals, which live as long as the program, so they can be kept and copied freely.
 * Signature text is built differently, as a new string, from a table of byte pairs and a helper
 * that escapes what cannot be printed. The lookups share no mutable state and need no order of
 * calls.
 */
#include "field_names.h"

#include <array>
#include <cstdio>

namespace tavbmp::info {

value_name compression_name(std::uint32_t compression, std::uint32_t header_size) noexcept {
    constexpr std::uint32_t os2_header_size = 64;
    // Tested before the switch because codes 3 and 4 are shared: code 3 gives huffman_1d with a
    // 64-byte header but bitfields with a 40-byte one. Other codes of a 64-byte header fall
    // through to the common names.
    if (header_size == os2_header_size && compression == 3) {
        return {"huffman_1d", "Huffman 1D"};
    }
    if (header_size == os2_header_size && compression == 4) {
        return {"rle24", "RLE24"};
    }
    switch (compression) {
        case 0: return {"none", "none"};
        case 1: return {"rle8", "RLE8"};
        case 2: return {"rle4", "RLE4"};
        case 3: return {"bitfields", "bit fields"};
        case 4: return {"jpeg", "JPEG"};
        case 5: return {"png", "PNG"};
        case 6: return {"alpha_bitfields", "bit fields with alpha"};
        case 11: return {"cmyk", "CMYK"};
        case 12: return {"cmyk_rle8", "CMYK RLE8"};
        case 13: return {"cmyk_rle4", "CMYK RLE4"};
        default: return {"unknown", "unknown"};
    }
}

value_name header_kind(std::uint32_t header_size) noexcept {
    switch (header_size) {
        case 12: return {"core", "BITMAPCOREHEADER, OS/2 1.x"};
        case 16: return {"os2_short", "OS/2 2.x, shortened"};
        case 40: return {"info", "BITMAPINFOHEADER"};
        case 52: return {"v2", "BITMAPV2INFOHEADER"};
        case 56: return {"v3", "BITMAPV3INFOHEADER"};
        case 64: return {"os2", "OS/2 2.x"};
        case 108: return {"v4", "BITMAPV4HEADER"};
        case 124: return {"v5", "BITMAPV5HEADER"};
        // The key is the same for both wordings: sizes 20 and 41 are both "other", but only 20 is
        // called too short.
        default: return {"other", header_size < 40 ? "unknown, too short" : "unknown"};
    }
}

namespace {

constexpr std::uint32_t linked_profile = 0x4C494E4B;  // 'LINK'

}  // namespace

value_name colour_space_name(std::uint32_t colour_space) noexcept {
    switch (colour_space) {
        case 0: return {"calibrated", "calibrated RGB, from the header's end points and gammas"};
        case 0x73524742: return {"srgb", "sRGB"};
        case 0x57696E20: return {"windows", "the system's default ('Win ')"};
        case linked_profile: return {"linked", "a linked profile ('LINK')"};
        case 0x4D424544: return {"embedded", "an embedded profile ('MBED')"};
        default: return {"unknown", "unknown"};
    }
}

bool names_linked_profile(std::uint32_t colour_space) noexcept {
    return colour_space == linked_profile;
}

namespace {

struct known_signature {
    std::uint8_t first;
    std::uint8_t second;
    const char* kind;
};

// The array size must equal the number of rows. A spare row would be zero-filled with a null kind,
// and a file starting with two zero bytes would match it.
constexpr std::array<known_signature, 10> known_signatures = {{
    {0x89, 'P', "a PNG file"},
    {0xFF, 0xD8, "a JPEG file"},
    {'G', 'I', "a GIF file"},
    {'I', 'I', "a TIFF file"},
    {'M', 'M', "a TIFF file"},
    {'B', 'A', "an OS/2 bitmap array"},
    {'C', 'I', "an OS/2 colour icon"},
    {'C', 'P', "an OS/2 colour pointer"},
    {'I', 'C', "an OS/2 icon"},
    {'P', 'T', "an OS/2 pointer"},
}};

std::string shown_byte(std::uint8_t byte) {
    // The quote and the backslash are escaped too, so that they cannot be confused with the
    // surrounding quotes or with the start of an escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
        std::string shown(1, static_cast<char>(byte));
        return shown;
    }
    // An escape takes four characters and a terminating null, so eight are enough.
    std::array<char, 8> escaped{};
    std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
    return escaped.data();
}

}  // namespace

std::string describe_signature(std::uint16_t first_two_bytes) {
    // The file's first byte is the low one: 0x5089 splits into 0x89 and 'P', shown as "\x89P" and
    // matched as a PNG file.
    const auto first = static_cast<std::uint8_t>(first_two_bytes & 0xFF);
    const auto second = static_cast<std::uint8_t>(first_two_bytes >> 8);
    std::string text = "\"" + shown_byte(first) + shown_byte(second) + "\"";
    for (const known_signature& known : known_signatures) {
        if (known.first == first && known.second == second) {
            text += std::string(" (") + known.kind + ")";
        }
    }
    // The low bytes of an information header's size: the file header is missing.
    const bool header_size_first = first == 12 || first == 16 || first == 40 || first == 52 ||
                                   first == 56 || first == 64 || first == 108 || first == 124;
    // These sizes are below 256, so the next byte of a little-endian size is 0: a size of 40
    // starts with the bytes 40 and 0. No table row has a second byte of 0, so the two notes never
    // appear together.
    if (header_size_first && second == 0) {
        text += " (a packed DIB: an information header with no file header before it)";
    }
    return text;
}

}  // namespace tavbmp::info

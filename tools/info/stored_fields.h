// The fixed fields of a file's first 54 bytes that no entry point reports,
// read by this tool as plain little-endian numbers: for display, never for a
// verdict. Each is known when the file holds its bytes; those of the file
// header also only when the file starts with "BM", those of the information
// header only when the size that header states reaches them (a 12-byte
// header holds none of them, a 16-byte one the planes only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavbmp::info {

// The file header (14 bytes) and a 40-byte information header.
inline constexpr std::size_t stored_bytes = 54;

// Whether an information header of `header_size` bytes holds the field of
// `bytes` bytes at `offset` from the start of the file. Older and shorter
// headers end before some fields of the 40-byte one.
bool header_holds(std::uint32_t header_size, std::size_t offset, std::size_t bytes) noexcept;

// Where the resolutions stand, which OS/2 headers shorter than 32 bytes lack.
inline constexpr std::size_t x_resolution_offset = 38;
inline constexpr std::size_t y_resolution_offset = 42;

struct stored_fields {
    std::optional<std::uint64_t> file_size;         // on disk, from the system
    std::optional<std::uint16_t> signature;         // the first two bytes
    std::optional<std::uint32_t> stated_file_size;  // bfSize
    std::optional<std::uint32_t> pixel_offset;      // bfOffBits
    std::optional<std::uint32_t> header_size;       // biSize
    std::optional<std::uint16_t> planes;
    std::optional<std::uint32_t> compression;  // for a file no reader describes
    std::optional<std::uint32_t> image_size;   // biSizeImage
    std::optional<std::uint32_t> colours_used;
    std::optional<std::uint32_t> colours_important;
};

// The fields `count` first bytes of a file hold (at most stored_bytes are looked at).
stored_fields fields_of_first_bytes(const std::uint8_t* bytes, std::size_t count) noexcept;

// Reads the first bytes of the file and asks the system for its size.
stored_fields read_stored_fields(const std::string& name);

// The file starts with "BM".
bool is_bmp_signature(const stored_fields& stored) noexcept;

}  // namespace tavbmp::info

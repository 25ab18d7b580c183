/*
 * Reads a bitmap's file header and information header in file order and decodes them, stopping at
 * the first failure with an outcome that names it. Both public functions go through one routine,
 * whose extent argument decides how many information header bytes are taken. The source only moves
 * forward, so each step relies on the one before having consumed exactly its own bytes.
 */
#include "read/header_parser.h"

#include <algorithm>
#include <array>

namespace tavbmp {

namespace {

// How much of the information header a reader takes.
enum class header_extent {
    forty_bytes,  // the classic readers: 40 bytes, whatever the header says
    declared,     // the converting reader: the size the header declares
};

// The file header and its signature; the source then stands at the
// information header.
header_outcome read_file_header(input_source& source, file_header_block& file_header,
                                bmp_headers& headers) noexcept {
    if (!source.read_exact(file_header.data(), file_header_bytes)) {
        return header_outcome::file_header_unreadable;
    }
    const std::uint16_t signature = load_u16(&file_header[field::type]);
    if (signature != bmp_signature) {
        // Only the type is stored on this path; the other fields keep what the caller had in them.
        headers.type = signature;
        return header_outcome::not_bmp;
    }
    return header_outcome::ok;
}

header_outcome read_both_headers(input_source& source, bmp_headers& headers,
                                 header_extent extent) noexcept {
    file_header_block file_header;
    const header_outcome file_outcome = read_file_header(source, file_header, headers);
    if (file_outcome != header_outcome::ok) {
        return file_outcome;
    }
    if (extent == header_extent::forty_bytes) {
        info_header_block info_header;
        if (!source.read_exact(info_header.data(), info_header_bytes)) {
            return header_outcome::info_header_unreadable;
        }
        headers = decode_headers(file_header, info_header);
        return header_outcome::ok;
    }
    std::array<std::uint8_t, largest_info_header_bytes> info_header{};
    constexpr std::uint32_t size_field_bytes = 4;
    // The size field comes first because it decides how much more to read.
    if (!source.read_exact(info_header.data(), size_field_bytes)) {
        return header_outcome::info_header_unreadable;
    }
    const std::uint32_t declared = load_u32(info_header.data());
    // No header is shorter than OS/2's first: such a size cannot be read as one.
    if (declared < os2_core_header_bytes) {
        return header_outcome::info_header_unreadable;
    }
    // Caps the read at the array's size. The check above keeps the subtraction below from
    // wrapping: a declared 40 leaves 36 bytes to read, a declared 12 leaves 8.
    const std::uint32_t taken = std::min(declared, largest_info_header_bytes);
    if (!source.read_exact(info_header.data() + size_field_bytes, taken - size_field_bytes)) {
        return header_outcome::info_header_unreadable;
    }
    headers = decode_declared_headers(file_header, info_header.data(), taken);
    if (headers.mask_bytes > 0) {
        // Room for four 32-bit masks, so `mask_bytes` must not exceed 16. Bytes not read stay 0.
        std::array<std::uint8_t, 16> masks{};
        if (!source.read_exact(masks.data(), headers.mask_bytes)) {
            return header_outcome::info_header_unreadable;
        }
        decode_trailing_masks(masks.data(), headers);
    }
    return header_outcome::ok;
}

}  // namespace

// Headers are already filled in when the outcome is `old_header` or `compressed`.
header_outcome read_headers(input_source& source, bmp_headers& headers) noexcept {
    const header_outcome outcome = read_both_headers(source, headers, header_extent::forty_bytes);
    if (outcome != header_outcome::ok) {
        return outcome;
    }
    // Tested before the compression, because in a 12-byte header that field's position already
    // lies past the header's end.
    if (headers.header_size < info_header_bytes) {
        return header_outcome::old_header;
    }
    if (headers.compression != compression::none) {
        return header_outcome::compressed;
    }
    return header_outcome::ok;
}

header_outcome read_declared_headers(input_source& source, bmp_headers& headers) noexcept {
    return read_both_headers(source, headers, header_extent::declared);
}

}  // namespace tavbmp

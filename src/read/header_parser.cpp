#include "read/header_parser.h"

namespace tavbmp {

header_outcome read_headers(input_source& source, bmp_headers& headers) noexcept {
    file_header_block file_header;
    if (!source.read_exact(file_header.data(), file_header_bytes)) {
        return header_outcome::file_header_unreadable;
    }
    const std::uint16_t signature = load_u16(&file_header[field::type]);
    if (signature != bmp_signature) {
        headers.type = signature;
        return header_outcome::not_bmp;
    }
    info_header_block info_header;
    if (!source.read_exact(info_header.data(), info_header_bytes)) {
        return header_outcome::info_header_unreadable;
    }
    headers = decode_headers(file_header, info_header);
    if (headers.header_size < info_header_bytes) {
        return header_outcome::old_header;
    }
    if (headers.compression != 0) {
        return header_outcome::compressed;
    }
    return header_outcome::ok;
}

}  // namespace tavbmp

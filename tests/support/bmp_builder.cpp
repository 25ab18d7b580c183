/*
 * Turns header fields, a palette, a gap and stored rows into the bytes of a BMP file, and supplies
 * the small pieces that tests assemble such files from. Fields go to fixed offsets in a zeroed
 * buffer, which is then set to the header's length before the variable parts are appended. The
 * run-length helpers return single codes as bytes, and codes joins them into a stream that can
 * serve as the builder's pixels.
 */
#include "support/bmp_builder.h"

#include <algorithm>

namespace tavbmp::test {

namespace {

// The low byte goes first, as BMP stores numbers, and higher bits are dropped: a height of -3 is
// written as 65533. The buffer must already reach past at + 1.
void put16(bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(bytes& out, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

// The 12-byte header of OS/2 1.x, from byte 14 on.
void put_os2_core_header(bytes& out, const bmp_builder& b) {
    put32(out, 14, 12);
    put16(out, 18, static_cast<std::uint32_t>(b.width));
    put16(out, 20, static_cast<std::uint32_t>(b.height));
    put16(out, 22, b.planes);
    put16(out, 24, b.bit_count);
}

}  // namespace

bytes bmp_builder::build() const {
    // The header as long as it is written: 12 bytes (OS/2 1.x), 16 to 39
    // (OS/2 2.x, fields past them left out), else at least 40, and the masks.
    const std::size_t written = header_size >= 16 ? header_size : 40;
    std::size_t headers_end = 14 + written;
    if (os2_core) {
        headers_end = 14 + 12;
    } else if (written >= 40) {
        // A 40-byte header with three masks ends at 54 + 12 = 66, while a 56-byte one already has
        // room for four: 14 + 56 = 54 + 16 = 70.
        headers_end = std::max(headers_end, 54 + 4 * masks.size());
    }
    // Covers every field written below even when the header is shorter, so no write passes the
    // end; the resize after the fields drops the excess. With header_size 16 and no masks the
    // buffer starts at 54 bytes and is cut to 30, just past bit_count.
    bytes out(std::max<std::size_t>(headers_end, 54 + 4 * masks.size()), 0);
    out[0] = static_cast<std::uint8_t>(signature[0]);
    out[1] = static_cast<std::uint8_t>(signature[1]);
    if (os2_core) {
        put_os2_core_header(out, *this);
    } else {
        put32(out, 14, header_size);
        put32(out, 18, static_cast<std::uint32_t>(width));
        put32(out, 22, static_cast<std::uint32_t>(height));
        put16(out, 26, planes);
        put16(out, 28, bit_count);
        put32(out, 30, compression);
        put32(out, 34, image_size);
        put32(out, 38, static_cast<std::uint32_t>(pixels_per_metre));
        put32(out, 42, static_cast<std::uint32_t>(y_pixels_per_metre.value_or(pixels_per_metre)));
        put32(out, 46, colours_used);
        put32(out, 50, colours_important);
        for (std::size_t k = 0; k < masks.size(); ++k) {
            put32(out, 54 + 4 * k, masks[k]);
        }
    }
    out.resize(headers_end);
    const std::size_t data_start = out.size() + palette.size() + gap.size();
    // The file size counts the bytes really built, even when pixel_offset is set to point
    // elsewhere.
    put32(out, 2, static_cast<std::uint32_t>(data_start + pixels.size()));
    put32(out, 10, pixel_offset.value_or(static_cast<std::uint32_t>(data_start)));
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

bytes palette_of(std::initializer_list<std::initializer_list<std::uint8_t>> entries) {
    bytes out;
    for (const auto& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(0);
    }
    return out;
}

bytes padded_rows(std::initializer_list<bytes> rows_bottom_first, std::size_t row_bytes) {
    bytes out;
    for (const auto& row : rows_bottom_first) {
        bytes padded = row;
        // Also cuts a row longer than row_bytes; five bytes with row_bytes 8 gain three zeros.
        padded.resize(row_bytes, 0);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

bmp_builder image(std::int32_t width, std::int32_t height, std::uint16_t depth) {
    bmp_builder builder;
    builder.width = width;
    builder.height = height;
    builder.bit_count = depth;
    return builder;
}

bytes truncated(const bytes& all, std::size_t count) {
    // The count must not exceed the size of all, since the end iterator is not clamped.
    return bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

namespace rle {

bytes run(std::uint8_t count, const bytes& value) {
    bytes out{count};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

bytes absolute(std::uint8_t count, const bytes& stored) {
    bytes out{0, count};
    out.insert(out.end(), stored.begin(), stored.end());
    // Padding follows the stored bytes, not the pixel count: five RLE4 pixels take three bytes and
    // so gain a zero.
    if (stored.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

bytes end_of_line() {
    return {0, 0};
}
bytes end_of_bitmap() {
    return {0, 1};
}
bytes delta(std::uint8_t right, std::uint8_t up) {
    return {0, 2, right, up};
}

bytes codes(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace rle

}  // namespace tavbmp::test

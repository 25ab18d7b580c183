#include "support/bmp_builder.h"

namespace tavbmp::test {

namespace {

void put16(bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(bytes& out, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

}  // namespace

bytes bmp_builder::build() const {
    const std::size_t info_bytes = header_size < 40 ? 40 : header_size;
    bytes out(14 + info_bytes, 0);
    out[0] = static_cast<std::uint8_t>(signature[0]);
    out[1] = static_cast<std::uint8_t>(signature[1]);
    const std::size_t data_start = out.size() + palette.size() + gap.size();
    put32(out, 2, static_cast<std::uint32_t>(data_start + pixels.size()));
    put32(out, 10, pixel_offset.value_or(static_cast<std::uint32_t>(data_start)));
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
    return bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace tavbmp::test

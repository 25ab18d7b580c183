/*
 * tavbmp.hpp: a thin, header-only C++20 face over tavbmp.h that sizes the
 * pixel buffers for you. It adds no behaviour of its own: every function asks
 * the C entry points, allocates or checks the bytes they need, and returns
 * their bmp_status. Nothing throws; failures come back as status codes.
 *
 *   tavbmp::image picture;
 *   if (tavbmp::load("in.bmp", picture) != BMP_OK) { ... }
 *   // picture.pixels holds picture.height rows of picture.stride bytes each
 *   tavbmp::save("out.bmp", picture);
 *
 * load reads the file twice (its header, then its pixels), as a C caller
 * would: the file must not be replaced by a larger image in between.
 */
#ifndef TAVBMP_HPP
#define TAVBMP_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "tavbmp.h"

namespace tavbmp {

/* How the bytes of a pixel buffer are arranged. Rows are always top-down. */
enum class pixel_layout : std::uint8_t {
    none, /* no pixels: a depth read_BMP_file does not load (2, 16, 32, ...) */
    mono, /* 1 bit per pixel, leftmost pixel in the most significant bit, 1 = black */
    gray, /* 1 byte per pixel, 0 = black .. 255 = white; saved at depth 8 */
    bgr,  /* 3 bytes per pixel: blue, green, red; saved at depth 24 */
};

/* What read_BMP_header reports about a file. */
struct header_fields {
    std::int32_t width = 0;
    std::int32_t height = 0;     /* negative for a top-down file */
    std::int32_t depth = 0;      /* bits per pixel */
    std::int32_t resolution = 0; /* dots per inch, truncated */
};

/*
 * An image that owns its pixels. After load: layout mono for 1-bit files with
 * stride (width + 7) / 8; layout bgr for 4-, 8- and 24-bit files with stride
 * 4 * ((3 * width + 3) / 4); layout none and no pixels for other depths. save
 * writes mono at depth 1, gray at depth 8 and bgr at depth 24; `depth` is
 * what the file held and is not consulted by save.
 */
struct image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t resolution = 0; /* dots per inch */
    std::int32_t stride = 0;     /* bytes from the start of one row to the next */
    pixel_layout layout = pixel_layout::none;
    std::vector<std::uint8_t> pixels;
};

namespace detail {

/* Bytes between row starts in the buffer read_BMP_file fills. */
constexpr std::int64_t loaded_row_bytes(std::int32_t depth, std::int64_t width) noexcept {
    return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
}

constexpr pixel_layout loaded_layout(std::int32_t depth) noexcept {
    switch (depth) {
        case 1: return pixel_layout::mono;
        case 4:
        case 8:
        case 24: return pixel_layout::bgr;
        default: return pixel_layout::none;
    }
}

/* The depth save_bmp writes a layout at; 0, which save_bmp refuses, for none. */
constexpr std::int32_t saved_depth(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::mono: return 1;
        case pixel_layout::gray: return 8;
        case pixel_layout::bgr: return 24;
        case pixel_layout::none: break;
    }
    return 0;
}

/* Bytes save_bmp reads from each row: the pixels, not the row's padding. */
constexpr std::int64_t saved_row_bytes(std::int32_t depth, std::int64_t width) noexcept {
    return depth == 1 ? (width + 7) / 8 : width * (depth / 8);
}

/* Zero-filled bytes, or false when memory runs out. */
inline bool allocate(std::vector<std::uint8_t>& bytes, std::size_t byte_count) noexcept {
#if defined(__cpp_exceptions)
    try {
        bytes.resize(byte_count);
    } catch (const std::bad_alloc&) {
        return false;
    }
#else
    bytes.resize(byte_count);
#endif
    return true;
}

}  // namespace detail

/* read_BMP_header, with its codes. */
inline bmp_status query(const char* file_name, header_fields& fields) noexcept {
    bmp_info info{};
    const bmp_status status = read_BMP_header(file_name, &info);
    if (status == BMP_OK) {
        fields = {info.width, info.height, info.bits_per_pixel, info.resolution};
    }
    return status;
}

/*
 * Loads a whole file into `picture`, which is replaced only on success.
 * Codes: those of read_BMP_header while the header is read, then those of
 * read_BMP_file; also -2 when the buffer cannot be allocated (with exceptions
 * enabled; without them std::vector ends the program) and -3 when the
 * width is negative, the buffer would pass 2^31 - 1 bytes, or the file's size
 * changed between the two reads. A height of 0 or less (a top-down file) and
 * a depth that is not loaded succeed with no pixels, as read_BMP_file does.
 */
inline bmp_status load(const char* file_name, image& picture) noexcept {
    header_fields fields;
    const bmp_status queried = query(file_name, fields);
    if (queried != BMP_OK) {
        return queried;
    }
    image loaded;
    loaded.width = fields.width;
    loaded.height = fields.height;
    loaded.depth = fields.depth;
    loaded.resolution = fields.resolution;
    loaded.layout = detail::loaded_layout(fields.depth);
    std::int64_t byte_count = 0;
    if (loaded.layout != pixel_layout::none) {
        const std::int64_t row_bytes =
            fields.width >= 0 ? detail::loaded_row_bytes(fields.depth, fields.width) : 0;
        if (fields.height > 0) {  // read_BMP_file places rows only then
            byte_count = row_bytes * fields.height;
            if (fields.width < 0 || byte_count > std::numeric_limits<std::int32_t>::max()) {
                return BMP_ERR_FORMAT;
            }
        }
        // With no rows to load the row may be wider than any buffer: no stride then.
        loaded.stride = row_bytes <= std::numeric_limits<std::int32_t>::max()
                            ? static_cast<std::int32_t>(row_bytes)
                            : 0;
    }
    if (!detail::allocate(loaded.pixels, static_cast<std::size_t>(byte_count))) {
        return BMP_ERR_READ;
    }
    // read_BMP_file gets a real pointer even when it has nothing to write.
    std::uint8_t no_pixels = 0;
    std::uint8_t* destination = loaded.pixels.empty() ? &no_pixels : loaded.pixels.data();
    std::int32_t width = 0;
    std::int32_t height = 0;
    const bmp_status status = read_BMP_file(file_name, destination, &width, &height);
    if (status != BMP_OK) {
        return status;
    }
    if (width != loaded.width || height != loaded.height) {
        return BMP_ERR_FORMAT;
    }
    picture = std::move(loaded);
    return BMP_OK;
}

/*
 * Saves `height` rows that start `stride` bytes apart in `pixels`, at depth 1,
 * 8 or 24 for layout mono, gray or bgr. Codes: those of save_bmp, which
 * refuses layout none and negative sizes; also -1, with the file untouched,
 * when `pixels` is too short for the rows or the stride is negative with more
 * than one row (such rows would lie before the span).
 */
inline bmp_status save(const char* file_name, std::span<const std::uint8_t> pixels,
                       std::int32_t width, std::int32_t height, std::int32_t stride,
                       pixel_layout layout, std::int32_t dots_per_inch) noexcept {
    const std::int32_t depth = detail::saved_depth(layout);
    if (depth != 0 && width >= 0 && height > 0) {
        if (height > 1 && stride < 0) {
            return BMP_ERR_FILE;
        }
        const std::int64_t byte_count =
            std::int64_t{height - 1} * stride + detail::saved_row_bytes(depth, width);
        if (static_cast<std::uint64_t>(byte_count) > pixels.size()) {
            return BMP_ERR_FILE;
        }
    }
    return save_bmp(file_name, pixels.data(), width, height, dots_per_inch, depth, stride);
}

/*
 * Saves an image, loaded or filled by the caller, at its own resolution. The
 * file stores pixels per metre and both conversions truncate, so a file saved
 * at 300 dpi loads as 299 and, saved again, as 298.
 */
inline bmp_status save(const char* file_name, const image& picture) noexcept {
    return save(file_name, picture.pixels, picture.width, picture.height, picture.stride,
                picture.layout, picture.resolution);
}

}  // namespace tavbmp

#endif /* TAVBMP_HPP */

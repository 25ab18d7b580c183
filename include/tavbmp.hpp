/*
 * tavbmp.hpp: a thin, header-only C++20 face over tavbmp.h that sizes the
 * buffers for you. It adds no behaviour of its own: every function asks the C
 * entry points, allocates or checks the bytes they need, and returns their
 * bmp_status. Nothing throws; failures come back as status codes.
 *
 *   tavbmp::image picture;
 *   if (tavbmp::load("in.bmp", picture) != BMP_OK) { ... }
 *   // picture.pixels holds picture.height rows of picture.stride bytes each
 *   tavbmp::save("out.bmp", picture);
 *
 *   // Any BMP file (RLE, 16 and 32 bits, top-down, OS/2), in the layout you want.
 *   tavbmp::load("in.bmp", picture, tavbmp::pixel_layout::rgba);
 *
 *   std::vector<std::uint8_t> file_bytes;
 *   tavbmp::encode(picture, file_bytes);  // the bytes save writes
 *   tavbmp::decode(file_bytes, picture);  // and back
 *
 * File names: a const char* (a string literal) reaches the C functions as it
 * is. A std::filesystem::path (or a std::string, or a wide or UTF-8 literal,
 * which convert to one) reaches the functions that take wchar_t names on
 * Windows, so that any name Windows can hold opens, and the narrow ones
 * elsewhere. That conversion happens in the caller's code, before the call,
 * and may throw as path's constructors do.
 */
#ifndef TAVBMP_HPP
#define TAVBMP_HPP

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "tavbmp.h"

namespace tavbmp {

/* How the bytes of a pixel buffer are arranged. Rows are always top-down. */
enum class pixel_layout : std::uint8_t {
    none, /* no pixels: a depth load without a layout does not place (2, 16, 32, ...) */
    mono, /* 1 bit per pixel, leftmost pixel in the most significant bit, 1 = black */
    gray, /* 1 byte per pixel, 0 = black .. 255 = white; saved at depth 8 */
    bgr,  /* 3 bytes per pixel: blue, green, red; saved at depth 24 */
    /* Since 1.2, with the converting reader and saver: */
    rgb,  /* 3 bytes per pixel: red, green, blue; saved at depth 24 */
    bgra, /* 4 bytes per pixel: blue, green, red, alpha (255 opaque, not premultiplied);
             saved at depth 32 with an alpha mask */
    rgba, /* 4 bytes per pixel: red, green, blue, alpha; saved as bgra is */
};

/* What read_BMP_header reports about a file. */
struct header_fields {
    std::int32_t width = 0;
    std::int32_t height = 0;     /* negative for a top-down file */
    std::int32_t depth = 0;      /* bits per pixel */
    std::int32_t resolution = 0; /* dots per inch, truncated */
};

/*
 * An image that owns its pixels.
 * After load(name, picture): layout mono for 1-bit files with stride
 * (width + 7) / 8; layout bgr for 4-, 8- and 24-bit files with stride
 * 4 * ((3 * width + 3) / 4); layout none and no pixels for other depths.
 * After load(name, picture, layout): the layout asked for, with tight rows
 * (stride width * 1, 3 or 4) and a positive height, whatever the file's row
 * order.
 * save writes the layout (see save); `depth` is what the file held and is
 * not consulted by save.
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

/* How many times load asks for the header and the pixels of a file that
 * changes between the two. */
inline constexpr int load_attempts = 3;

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

/* The BMP_LAYOUT_ value of a layout the converting reader and saver take;
 * 0, which they refuse, for mono and none. */
constexpr std::int32_t converted_layout(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::gray: return BMP_LAYOUT_GRAY;
        case pixel_layout::bgr: return BMP_LAYOUT_BGR;
        case pixel_layout::rgb: return BMP_LAYOUT_RGB;
        case pixel_layout::bgra: return BMP_LAYOUT_BGRA;
        case pixel_layout::rgba: return BMP_LAYOUT_RGBA;
        case pixel_layout::none:
        case pixel_layout::mono: break;
    }
    return 0;
}

/*
 * The depth save_bmp writes a layout at: the layouts save had before the
 * converting saver stay with save_bmp, which writes the same bytes for gray
 * and bgr and keeps its meaning of a stride of 0 (the first row, again and
 * again). 0 for the others, which the converting saver writes; none goes to
 * save_bmp as depth 0, for it to refuse.
 */
constexpr std::int32_t saved_depth(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::mono: return 1;
        case pixel_layout::gray: return 8;
        case pixel_layout::bgr: return 24;
        case pixel_layout::none:
        case pixel_layout::rgb:
        case pixel_layout::bgra:
        case pixel_layout::rgba: break;
    }
    return 0;
}

constexpr bool saved_by_save_bmp(pixel_layout layout) noexcept {
    return layout == pixel_layout::none || saved_depth(layout) != 0;
}

/* Bytes a saver reads from each row: the pixels, not the row's padding. */
constexpr std::int64_t saved_row_bytes(pixel_layout layout, std::int64_t width) noexcept {
    switch (layout) {
        case pixel_layout::mono: return (width + 7) / 8;
        case pixel_layout::gray: return width;
        case pixel_layout::bgr:
        case pixel_layout::rgb: return 3 * width;
        case pixel_layout::bgra:
        case pixel_layout::rgba: return 4 * width;
        case pixel_layout::none: break;
    }
    return 0;
}

/*
 * Whether the rows a saver reads lie inside `pixels`: not when the span is
 * too short for them, nor when the stride is negative with more than one row
 * (the rows would lie before the span). A stride of 0 is tight rows for the
 * converting saver and one row read again for save_bmp. Sizes and layouts
 * the savers refuse pass, for them to refuse.
 */
constexpr bool rows_inside(std::span<const std::uint8_t> pixels, std::int32_t width,
                           std::int32_t height, std::int32_t stride, pixel_layout layout) noexcept {
    if (layout == pixel_layout::none || width < 0 || height <= 0) {
        return true;
    }
    const auto row_bytes = static_cast<std::uint64_t>(saved_row_bytes(layout, width));
    if (height == 1) {
        return row_bytes <= pixels.size();
    }
    if (stride < 0) {
        return false;
    }
    const std::uint64_t row_stride =
        stride == 0 && !saved_by_save_bmp(layout) ? row_bytes : static_cast<std::uint64_t>(stride);
    // At most 2^31 rows of at most 2^33 bytes: the sum fits 64 bits.
    return static_cast<std::uint64_t>(height - 1) * row_stride + row_bytes <= pixels.size();
}

/* Zero-filled bytes, or false when memory runs out. */
inline bool allocate(std::vector<std::uint8_t>& bytes, std::size_t byte_count) noexcept {
    if (byte_count > bytes.max_size()) {
        return false;
    }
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

/*
 * The C functions that take a file name, by the kind of name: char names go
 * to the narrow functions, wchar_t names (Windows) to the W ones. Nothing
 * else in this header differs between the two.
 */
template <class name_char>
struct file_calls;

template <>
struct file_calls<char> {
    static bmp_status header(const char* name, bmp_info* info) noexcept {
        return read_BMP_header(name, info);
    }
    static bmp_status load(const char* name, std::uint8_t* pixels, std::size_t capacity,
                           std::int32_t* width, std::int32_t* height) noexcept {
        return read_BMP_file_bounded(name, pixels, capacity, width, height);
    }
    static bmp_status save(const char* name, const std::uint8_t* pixels, std::int32_t width,
                           std::int32_t height, std::int32_t dots_per_inch, std::int32_t depth,
                           std::int32_t stride) noexcept {
        return save_bmp(name, pixels, width, height, dots_per_inch, depth, stride);
    }
    static bmp_status image_header(const char* name, bmp_info* info) noexcept {
        return read_BMP_image_header(name, info);
    }
    static bmp_status image_load(const char* name, std::uint8_t* pixels, std::size_t capacity,
                                 std::int32_t* width, std::int32_t* height, std::int32_t layout,
                                 std::int32_t stride) noexcept {
        return read_BMP_image(name, pixels, capacity, width, height, layout, stride);
    }
    static bmp_status image_save(const char* name, const std::uint8_t* pixels, std::int32_t width,
                                 std::int32_t height, std::int32_t dots_per_inch,
                                 std::int32_t layout, std::int32_t stride) noexcept {
        return save_BMP_image(name, pixels, width, height, dots_per_inch, layout, stride);
    }
};

#if defined(_WIN32)
template <>
struct file_calls<wchar_t> {
    static bmp_status header(const wchar_t* name, bmp_info* info) noexcept {
        return read_BMP_headerW(name, info);
    }
    static bmp_status load(const wchar_t* name, std::uint8_t* pixels, std::size_t capacity,
                           std::int32_t* width, std::int32_t* height) noexcept {
        return read_BMP_file_boundedW(name, pixels, capacity, width, height);
    }
    static bmp_status save(const wchar_t* name, const std::uint8_t* pixels, std::int32_t width,
                           std::int32_t height, std::int32_t dots_per_inch, std::int32_t depth,
                           std::int32_t stride) noexcept {
        return save_bmpW(name, pixels, width, height, dots_per_inch, depth, stride);
    }
    static bmp_status image_header(const wchar_t* name, bmp_info* info) noexcept {
        return read_BMP_image_headerW(name, info);
    }
    static bmp_status image_load(const wchar_t* name, std::uint8_t* pixels, std::size_t capacity,
                                 std::int32_t* width, std::int32_t* height, std::int32_t layout,
                                 std::int32_t stride) noexcept {
        return read_BMP_imageW(name, pixels, capacity, width, height, layout, stride);
    }
    static bmp_status image_save(const wchar_t* name, const std::uint8_t* pixels,
                                 std::int32_t width, std::int32_t height,
                                 std::int32_t dots_per_inch, std::int32_t layout,
                                 std::int32_t stride) noexcept {
        return save_BMP_imageW(name, pixels, width, height, dots_per_inch, layout, stride);
    }
};
#endif

/*
 * Where load_image reads a BMP file from: header() and load() answer as
 * read_BMP_header and read_BMP_file_bounded do, image_header() and
 * image_load() as read_BMP_image_header and read_BMP_image do. A file by
 * name, or the bytes of one in memory; any type with the calls a reading
 * below makes will do.
 */
template <class name_char>
struct named_file {
    const name_char* name;

    bmp_status header(bmp_info* info) const noexcept {
        return file_calls<name_char>::header(name, info);
    }
    bmp_status load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                    std::int32_t* height) const noexcept {
        return file_calls<name_char>::load(name, pixels, capacity, width, height);
    }
    bmp_status image_header(bmp_info* info) const noexcept {
        return file_calls<name_char>::image_header(name, info);
    }
    bmp_status image_load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                          std::int32_t* height, std::int32_t layout) const noexcept {
        return file_calls<name_char>::image_load(name, pixels, capacity, width, height, layout, 0);
    }
};

struct file_in_memory {
    std::span<const std::uint8_t> bytes;

    bmp_status header(bmp_info* info) const noexcept {
        return read_BMP_header_mem(bytes.data(), bytes.size(), info);
    }
    bmp_status load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                    std::int32_t* height) const noexcept {
        return read_BMP_file_mem(bytes.data(), bytes.size(), pixels, capacity, width, height);
    }
    bmp_status image_header(bmp_info* info) const noexcept {
        return read_BMP_image_header_mem(bytes.data(), bytes.size(), info);
    }
    bmp_status image_load(std::uint8_t* pixels, std::size_t capacity, std::int32_t* width,
                          std::int32_t* height, std::int32_t layout) const noexcept {
        return read_BMP_image_mem(bytes.data(), bytes.size(), pixels, capacity, width, height,
                                  layout, 0);
    }
};

/* An image with the fields a header record gives, and no pixels yet. */
inline image image_for(const bmp_info& info) noexcept {
    image shaped;
    shaped.width = info.width;
    shaped.height = info.height;
    shaped.depth = info.bits_per_pixel;
    shaped.resolution = info.resolution;
    shaped.layout = loaded_layout(info.bits_per_pixel);
    if (shaped.layout != pixel_layout::none && info.width >= 0) {
        // With no rows to load the row may be wider than any buffer: no stride then.
        const std::int64_t row_bytes = loaded_row_bytes(info.bits_per_pixel, info.width);
        shaped.stride = row_bytes <= std::numeric_limits<std::int32_t>::max()
                            ? static_cast<std::int32_t>(row_bytes)
                            : 0;
    }
    return shaped;
}

/*
 * The two ways load reads a source, each as a header query, an image shaped
 * for the header with its buffer allocated, and a read bounded by that
 * buffer: the classic reader's rows (read_BMP_file's), or the converting
 * reader's in one layout, tight rows.
 */
struct classic_reading {
    template <class source>
    static bmp_status header(const source& from, bmp_info* info) noexcept {
        return from.header(info);
    }
    static bmp_status shape(const bmp_info& info, image& shaped) noexcept {
        shaped = image_for(info);
        return allocate(shaped.pixels, bmp_buffer_size(&info)) ? BMP_OK : BMP_ERR_READ;
    }
    template <class source>
    static bmp_status read(const source& from, image& shaped, std::int32_t* width,
                           std::int32_t* height) noexcept {
        return from.load(shaped.pixels.data(), shaped.pixels.size(), width, height);
    }
};

struct converting_reading {
    pixel_layout layout;

    template <class source>
    bmp_status header(const source& from, bmp_info* info) const noexcept {
        return from.image_header(info);
    }
    /*
     * -3, before anything is allocated, for an image whose buffer passes
     * 2^31 - 1 bytes, the bound of the classic reader: a header of a few bytes
     * may claim terabytes, and the stride of every row it allows fits the
     * image's int32.
     */
    bmp_status shape(const bmp_info& info, image& shaped) const noexcept {
        constexpr std::int64_t most_bytes = std::numeric_limits<std::int32_t>::max();
        const std::int64_t row_bytes = saved_row_bytes(layout, info.width);
        const std::int64_t rows = info.height < 0 ? -std::int64_t{info.height} : info.height;
        if (row_bytes < 0 || rows > most_bytes ||
            (row_bytes > 0 && rows > most_bytes / row_bytes)) {
            return BMP_ERR_FORMAT;
        }
        shaped = image{};
        shaped.width = info.width;
        shaped.height = static_cast<std::int32_t>(rows);
        shaped.depth = info.bits_per_pixel;
        shaped.resolution = info.resolution;
        shaped.stride = static_cast<std::int32_t>(row_bytes);
        shaped.layout = layout;
        const std::size_t byte_count =
            bmp_image_size(shaped.width, shaped.height, converted_layout(layout), 0);
        return allocate(shaped.pixels, byte_count) ? BMP_OK : BMP_ERR_READ;
    }
    template <class source>
    bmp_status read(const source& from, image& shaped, std::int32_t* width,
                    std::int32_t* height) const noexcept {
        return from.image_load(shaped.pixels.data(), shaped.pixels.size(), width, height,
                               converted_layout(layout));
    }
};

/*
 * The header, then the pixels into a buffer of exactly the bytes the image of
 * that header needs. The load is bounded by that buffer, so a file that grew
 * in between gives -4 and writes nothing; a file that loads with another
 * width or height was replaced in between. Either way the source is read
 * again, up to load_attempts times in all, and the last attempt's code is
 * returned: -4, or -3 for another width or height. Any other failure is
 * returned at once.
 */
template <class source, class reading>
bmp_status load_image(const source& from, const reading& how, image& picture) noexcept {
    bmp_status status = BMP_OK;
    for (int attempt = 0; attempt < load_attempts; ++attempt) {
        bmp_info info{};
        status = how.header(from, &info);
        if (status != BMP_OK) {
            return status;
        }
        image loaded;
        status = how.shape(info, loaded);
        if (status != BMP_OK) {
            return status;
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        status = how.read(from, loaded, &width, &height);
        if (status == BMP_OK) {
            if (width == loaded.width && height == loaded.height) {
                picture = std::move(loaded);
                return BMP_OK;
            }
            status = BMP_ERR_FORMAT;
        } else if (status != BMP_ERR_CAPACITY) {
            return status;
        }
    }
    return status;
}

/* The converting reader has no mono layout and none is no layout: both are
 * refused before the source is read. */
template <class source>
bmp_status load_converted(const source& from, pixel_layout layout, image& picture) noexcept {
    if (converted_layout(layout) == 0) {
        return BMP_ERR_FORMAT;
    }
    return load_image(from, converting_reading{layout}, picture);
}

template <class name_char>
bmp_status query_named(const name_char* file_name, header_fields& fields) noexcept {
    bmp_info info{};
    const bmp_status status = file_calls<name_char>::header(file_name, &info);
    if (status == BMP_OK) {
        fields = {info.width, info.height, info.bits_per_pixel, info.resolution};
    }
    return status;
}

template <class name_char>
bmp_status save_named(const name_char* file_name, std::span<const std::uint8_t> pixels,
                      std::int32_t width, std::int32_t height, std::int32_t stride,
                      pixel_layout layout, std::int32_t dots_per_inch) noexcept {
    if (!rows_inside(pixels, width, height, stride, layout)) {
        return BMP_ERR_FILE;
    }
    if (saved_by_save_bmp(layout)) {
        return file_calls<name_char>::save(file_name, pixels.data(), width, height, dots_per_inch,
                                           saved_depth(layout), stride);
    }
    return file_calls<name_char>::image_save(file_name, pixels.data(), width, height, dots_per_inch,
                                             converted_layout(layout), stride);
}

}  // namespace detail

/* read_BMP_header, with its codes. `fields` is written only on success. */
inline bmp_status query(const char* file_name, header_fields& fields) noexcept {
    return detail::query_named(file_name, fields);
}

inline bmp_status query(const std::filesystem::path& file_name, header_fields& fields) noexcept {
    return detail::query_named(file_name.c_str(), fields);
}

/*
 * Loads a whole file into `picture`, which is replaced only on success:
 * read_BMP_header, then read_BMP_file_bounded into a buffer of
 * bmp_buffer_size bytes, so nothing is ever written past it.
 * Codes: those of read_BMP_header while the header is read, then those of
 * read_BMP_file_bounded (-3 for a negative width or a buffer past 2^31 - 1
 * bytes); also -2 when the buffer cannot be allocated (with exceptions
 * enabled; without them std::vector ends the program). A height of 0 or less
 * (a top-down file) and a depth that is not loaded succeed with no pixels, as
 * read_BMP_file does.
 * A file that changes between the header and the pixels (it grew, -4, or it
 * has another width or height) is read again, three times in all; when it
 * changed every time, the last attempt's code comes back: -4 when it had grown
 * again, -3 when it had another width or height.
 */
inline bmp_status load(const char* file_name, image& picture) noexcept {
    return detail::load_image(detail::named_file<char>{file_name}, detail::classic_reading{},
                              picture);
}

inline bmp_status load(const std::filesystem::path& file_name, image& picture) noexcept {
    using name_char = std::filesystem::path::value_type;
    return detail::load_image(detail::named_file<name_char>{file_name.c_str()},
                              detail::classic_reading{}, picture);
}

/*
 * Loads any BMP file the converting reader decodes (RLE, bit fields, 16 and
 * 32 bits, top-down rows, OS/2 headers) into `picture` in `layout`: gray,
 * bgr, rgb, bgra or rgba. read_BMP_image_header, then read_BMP_image into a
 * buffer of bmp_image_size bytes, tight rows: the image's stride is width
 * times the pixel's bytes, its height positive, its depth and resolution
 * the file's. `picture` is replaced only on success.
 * Codes: those of read_BMP_image_header while the header is read, then those
 * of read_BMP_image; also -3 for layout mono or none (before the file is
 * opened) and, as load without a layout gives it, for an image whose buffer
 * passes 2^31 - 1 bytes (before anything is allocated); -2 when the buffer
 * cannot be allocated.
 * A file that changes between the header and the pixels is read again, as
 * load without a layout does, with the same codes.
 */
inline bmp_status load(const char* file_name, image& picture, pixel_layout layout) noexcept {
    return detail::load_converted(detail::named_file<char>{file_name}, layout, picture);
}

inline bmp_status load(const std::filesystem::path& file_name, image& picture,
                       pixel_layout layout) noexcept {
    using name_char = std::filesystem::path::value_type;
    return detail::load_converted(detail::named_file<name_char>{file_name.c_str()}, layout,
                                  picture);
}

/*
 * load over the bytes of a BMP file in memory, through read_BMP_header_mem
 * and read_BMP_file_mem: the same image and codes as load gives for a file
 * holding these bytes, where bytes that end early are a failed read (an empty
 * span: -3). `picture` is replaced only on success.
 */
inline bmp_status decode(std::span<const std::uint8_t> bytes, image& picture) noexcept {
    return detail::load_image(detail::file_in_memory{bytes}, detail::classic_reading{}, picture);
}

/* load in a layout over the bytes of a BMP file in memory, through
 * read_BMP_image_header_mem and read_BMP_image_mem: the same image and codes
 * as load in that layout gives for a file holding these bytes. */
inline bmp_status decode(std::span<const std::uint8_t> bytes, image& picture,
                         pixel_layout layout) noexcept {
    return detail::load_converted(detail::file_in_memory{bytes}, layout, picture);
}

/*
 * Saves `height` rows that start `stride` bytes apart in `pixels`:
 *   mono, gray, bgr  through save_bmp at depth 1, 8 or 24, with its codes;
 *                    a stride of 0 reads the first row for every row;
 *   rgb, bgra, rgba  through save_BMP_image at depth 24 or 32 (with an alpha
 *                    mask), with its codes; a stride of 0 means tight rows.
 * Layout none and negative sizes are refused by the C function (-1). Also
 * -1, with the file untouched, when `pixels` is too short for the rows or
 * the stride is negative with more than one row (such rows would lie before
 * the span).
 */
inline bmp_status save(const char* file_name, std::span<const std::uint8_t> pixels,
                       std::int32_t width, std::int32_t height, std::int32_t stride,
                       pixel_layout layout, std::int32_t dots_per_inch) noexcept {
    return detail::save_named(file_name, pixels, width, height, stride, layout, dots_per_inch);
}

inline bmp_status save(const std::filesystem::path& file_name, std::span<const std::uint8_t> pixels,
                       std::int32_t width, std::int32_t height, std::int32_t stride,
                       pixel_layout layout, std::int32_t dots_per_inch) noexcept {
    return detail::save_named(file_name.c_str(), pixels, width, height, stride, layout,
                              dots_per_inch);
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

inline bmp_status save(const std::filesystem::path& file_name, const image& picture) noexcept {
    return save(file_name, picture.pixels, picture.width, picture.height, picture.stride,
                picture.layout, picture.resolution);
}

/*
 * The bytes save writes into a file for the same rows, into `bytes`, which
 * is replaced only on success: save_bmp_mem (mono, gray, bgr) or
 * save_BMP_image_mem (rgb, bgra, rgba) is asked for the size, then given a
 * buffer of that size. Codes: 0, or -1 for what save refuses (the same
 * checks of the span) and when the buffer cannot be allocated (with
 * exceptions enabled; without them std::vector ends the program), as
 * save_bmp gives -1 when it runs out of memory.
 */
inline bmp_status encode(std::span<const std::uint8_t> pixels, std::int32_t width,
                         std::int32_t height, std::int32_t stride, pixel_layout layout,
                         std::int32_t dots_per_inch, std::vector<std::uint8_t>& bytes) noexcept {
    if (!detail::rows_inside(pixels, width, height, stride, layout)) {
        return BMP_ERR_FILE;
    }
    const auto save_into = [&](std::uint8_t* out, std::size_t capacity,
                               std::size_t* size) noexcept {
        if (detail::saved_by_save_bmp(layout)) {
            return save_bmp_mem(out, capacity, size, pixels.data(), width, height, dots_per_inch,
                                detail::saved_depth(layout), stride);
        }
        return save_BMP_image_mem(out, capacity, size, pixels.data(), width, height, dots_per_inch,
                                  detail::converted_layout(layout), stride);
    };
    std::size_t byte_count = 0;
    // A BMP file is never empty: with no room, the size comes back with -4,
    // unless the image is refused.
    const bmp_status asked = save_into(nullptr, 0, &byte_count);
    if (asked != BMP_ERR_CAPACITY) {
        return asked;
    }
    std::vector<std::uint8_t> encoded;
    if (!detail::allocate(encoded, byte_count)) {
        return BMP_ERR_FILE;
    }
    const bmp_status written = save_into(encoded.data(), encoded.size(), &byte_count);
    if (written != BMP_OK) {
        return written;
    }
    bytes = std::move(encoded);
    return BMP_OK;
}

inline bmp_status encode(const image& picture, std::vector<std::uint8_t>& bytes) noexcept {
    return encode(picture.pixels, picture.width, picture.height, picture.stride, picture.layout,
                  picture.resolution, bytes);
}

}  // namespace tavbmp

#endif /* TAVBMP_HPP */

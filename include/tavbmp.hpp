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
 *   // A palette file's indices and palette, saved again run-length coded.
 *   tavbmp::load("in.bmp", picture, tavbmp::pixel_layout::index);
 *   tavbmp::save("out.bmp", picture, tavbmp::indexed_format{.run_length = true});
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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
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
    /* Since 1.3: */
    index, /* 1 byte per pixel: the palette index as the file stores it, for palette
              files (1, 2, 4 and 8 bits, RLE4 and RLE8), with the image's palette;
              saved as a palette file (see indexed_format) */
};

/* One entry of a palette: the four bytes a BMP file stores and the C
 * functions take. */
struct palette_entry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0; /* 0 as read; written as 0 */

    friend constexpr bool operator==(const palette_entry&, const palette_entry&) noexcept = default;
};

/* save_BMP_indexed reads a palette as 4 bytes an entry, one after another. */
static_assert(sizeof(palette_entry) == 4 && alignof(palette_entry) == 1 &&
              std::is_standard_layout_v<palette_entry>);

/*
 * How save and encode write an index image. bits_per_pixel 0 picks the
 * smallest depth of 1, 4 and 8 that holds the palette and can have the
 * compression (run-length coding at 4 and 8 only). 2 bits only when asked:
 * fewer readers open 2-bit files than 1-, 4- and 8-bit ones.
 */
struct indexed_format {
    std::int32_t bits_per_pixel = 0; /* 1, 2, 4 or 8; 0: the smallest that fits, as above */
    bool run_length = false;         /* RLE4 at depth 4, RLE8 at depth 8 (BMP_COMPRESSION_RLE) */
};

/* The 16-bit files save and encode write from a colour layout. */
enum class format16 : std::int32_t {
    rgb565 = BMP_SAVE_565, /* 5-6-5 bit fields (BI_BITFIELDS): what displays take */
    rgb555 = BMP_SAVE_555, /* 5-5-5, the top bit 0 (BI_RGB) */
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
 * order; in layout index also the file's palette.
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
    /* Since 1.3: in layout index, the entries the file supplies (an index may
     * point past them); empty in the other layouts. The braces keep an
     * initialiser of the fields above free of a missing-field warning. */
    std::vector<palette_entry> palette{};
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

/* The BMP_LAYOUT_ value of a layout the converting reader takes (the savers
 * of colours refuse index); 0, which they all refuse, for mono and none. */
constexpr std::int32_t converted_layout(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::gray: return BMP_LAYOUT_GRAY;
        case pixel_layout::bgr: return BMP_LAYOUT_BGR;
        case pixel_layout::rgb: return BMP_LAYOUT_RGB;
        case pixel_layout::bgra: return BMP_LAYOUT_BGRA;
        case pixel_layout::rgba: return BMP_LAYOUT_RGBA;
        case pixel_layout::index: return BMP_LAYOUT_INDEX;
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
        case pixel_layout::rgba:
        case pixel_layout::index: break;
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
        case pixel_layout::gray:
        case pixel_layout::index: return width;
        case pixel_layout::bgr:
        case pixel_layout::rgb: return 3 * width;
        case pixel_layout::bgra:
        case pixel_layout::rgba: return 4 * width;
        case pixel_layout::none: break;
    }
    return 0;
}

/* What a saver reads for a stride of 0: save_bmp its first row again and
 * again, every saver since 1.2 tight rows. */
enum class zero_stride : std::uint8_t { first_row_again, tight_rows };

constexpr zero_stride zero_stride_of(pixel_layout layout) noexcept {
    return saved_by_save_bmp(layout) ? zero_stride::first_row_again : zero_stride::tight_rows;
}

/*
 * Whether the rows a saver reads lie inside `pixels`: not when the span is
 * too short for them, nor when the stride is negative with more than one row
 * (the rows would lie before the span). A stride of 0 reads as `zero` says.
 * Sizes and layouts the savers refuse pass, for them to refuse.
 */
constexpr bool rows_inside(std::span<const std::uint8_t> pixels, std::int32_t width,
                           std::int32_t height, std::int32_t stride, pixel_layout layout,
                           zero_stride zero) noexcept {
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
    const std::uint64_t row_stride = stride == 0 && zero == zero_stride::tight_rows
                                         ? row_bytes
                                         : static_cast<std::uint64_t>(stride);
    // At most 2^31 rows of at most 2^33 bytes: the sum fits 64 bits.
    return static_cast<std::uint64_t>(height - 1) * row_stride + row_bytes <= pixels.size();
}

/* Zero-filled elements (bytes, palette entries), or false when memory runs
 * out. */
template <class element>
bool allocate(std::vector<element>& elements, std::size_t count) noexcept {
    if (count > elements.max_size()) {
        return false;
    }
#if defined(__cpp_exceptions)
    try {
        elements.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
#else
    elements.resize(count);
#endif
    return true;
}

/* A description whose size says it is this version's, for the C functions to
 * fill. */
inline bmp_description blank_description() noexcept {
    bmp_description description{};
    description.size = static_cast<std::int32_t>(sizeof(bmp_description));
    return description;
}

/* The entries a description gives, or false when memory runs out. */
inline bool palette_of(const bmp_description& description,
                       std::vector<palette_entry>& palette) noexcept {
    // The C struct holds 256 entries: never read past them, whatever the count.
    const auto most = static_cast<std::int32_t>(std::size(description.palette));
    const auto entries = static_cast<std::size_t>(std::clamp(description.palette_entries, 0, most));
    if (!allocate(palette, entries)) {
        return false;
    }
    std::ranges::transform(std::span(description.palette).first(entries), palette.begin(),
                           [](const std::uint8_t(&stored)[4]) noexcept {
                               return palette_entry{stored[0], stored[1], stored[2], stored[3]};
                           });
    return true;
}

/* The palette as save_BMP_indexed takes it: 4 bytes an entry, and their count
 * (a count past 2^31 - 1, which no depth holds, is refused as 2^31 - 1). */
inline const std::uint8_t* palette_bytes(std::span<const palette_entry> palette) noexcept {
    return reinterpret_cast<const std::uint8_t*>(palette.data());
}

constexpr std::int32_t palette_count(std::span<const palette_entry> palette) noexcept {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(palette.size(), most));
}

/* The depth indexed_format asks for (see there); past 16 entries 8, which
 * save_BMP_indexed refuses past 256. */
constexpr std::int32_t indexed_depth(indexed_format format, std::int32_t palette_entries) noexcept {
    if (format.bits_per_pixel != 0) {
        return format.bits_per_pixel;
    }
    if (palette_entries <= 2 && !format.run_length) {
        return 1;
    }
    return palette_entries <= 16 ? 4 : 8;
}

constexpr std::int32_t indexed_compression(indexed_format format) noexcept {
    return format.run_length ? BMP_COMPRESSION_RLE : BMP_COMPRESSION_NONE;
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
    static bmp_status describe(const char* name, bmp_description* description) noexcept {
        return read_BMP_description(name, description);
    }
    static bmp_status indexed_save(const char* name, const std::uint8_t* indices,
                                   std::int32_t width, std::int32_t height,
                                   std::int32_t dots_per_inch, std::int32_t stride,
                                   const std::uint8_t* palette, std::int32_t palette_entries,
                                   std::int32_t bits_per_pixel, std::int32_t compression) noexcept {
        return save_BMP_indexed(name, indices, width, height, dots_per_inch, stride, palette,
                                palette_entries, bits_per_pixel, compression);
    }
    static bmp_status image16_save(const char* name, const std::uint8_t* pixels, std::int32_t width,
                                   std::int32_t height, std::int32_t dots_per_inch,
                                   std::int32_t layout, std::int32_t stride,
                                   std::int32_t format) noexcept {
        return save_BMP_image16(name, pixels, width, height, dots_per_inch, layout, stride, format);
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
    static bmp_status describe(const wchar_t* name, bmp_description* description) noexcept {
        return read_BMP_descriptionW(name, description);
    }
    static bmp_status indexed_save(const wchar_t* name, const std::uint8_t* indices,
                                   std::int32_t width, std::int32_t height,
                                   std::int32_t dots_per_inch, std::int32_t stride,
                                   const std::uint8_t* palette, std::int32_t palette_entries,
                                   std::int32_t bits_per_pixel, std::int32_t compression) noexcept {
        return save_BMP_indexedW(name, indices, width, height, dots_per_inch, stride, palette,
                                 palette_entries, bits_per_pixel, compression);
    }
    static bmp_status image16_save(const wchar_t* name, const std::uint8_t* pixels,
                                   std::int32_t width, std::int32_t height,
                                   std::int32_t dots_per_inch, std::int32_t layout,
                                   std::int32_t stride, std::int32_t format) noexcept {
        return save_BMP_image16W(name, pixels, width, height, dots_per_inch, layout, stride,
                                 format);
    }
};
#endif

/*
 * Where load_image reads a BMP file from: header() and load() answer as
 * read_BMP_header and read_BMP_file_bounded do, image_header() and
 * image_load() as read_BMP_image_header and read_BMP_image do, describe()
 * as read_BMP_description does. A file by name, or the bytes of one in
 * memory; any type with the calls a reading below makes will do.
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
    bmp_status describe(bmp_description* description) const noexcept {
        return file_calls<name_char>::describe(name, description);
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
    bmp_status describe(bmp_description* description) const noexcept {
        return read_BMP_description_mem(bytes.data(), bytes.size(), description);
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
 * The ways load reads a source, each as a header query, an image shaped for
 * the header with its buffer allocated, and a read bounded by that buffer:
 * the classic reader's rows (read_BMP_file's), the converting reader's in one
 * layout, tight rows, or its indices with the palette.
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
 * The converting reader's indices, then the palette of read_BMP_description.
 * The palette comes from another read of the source: its description must be
 * of the image the header described, or another file took this one's place
 * in between, and its shape, reported as the read's, has load_image read
 * again.
 */
struct indexed_reading {
    converting_reading indices{pixel_layout::index};

    template <class source>
    bmp_status header(const source& from, bmp_info* info) const noexcept {
        return indices.header(from, info);
    }
    bmp_status shape(const bmp_info& info, image& shaped) const noexcept {
        return indices.shape(info, shaped);
    }
    template <class source>
    bmp_status read(const source& from, image& shaped, std::int32_t* width,
                    std::int32_t* height) const noexcept {
        bmp_status status = indices.read(from, shaped, width, height);
        if (status != BMP_OK) {
            return status;
        }
        bmp_description description = blank_description();
        status = from.describe(&description);
        if (status != BMP_OK) {
            return status;
        }
        if (description.width != shaped.width || description.height != shaped.height) {
            *width = description.width;
            *height = description.height;
            return BMP_OK;
        }
        return palette_of(description, shaped.palette) ? BMP_OK : BMP_ERR_READ;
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
 * refused before the source is read. Indices come with their palette. */
template <class source>
bmp_status load_converted(const source& from, pixel_layout layout, image& picture) noexcept {
    if (converted_layout(layout) == 0) {
        return BMP_ERR_FORMAT;
    }
    if (layout == pixel_layout::index) {
        return load_image(from, indexed_reading{}, picture);
    }
    return load_image(from, converting_reading{layout}, picture);
}

/* The description, into `description` only on success. */
template <class source>
bmp_status describe_source(const source& from, bmp_description& description) noexcept {
    bmp_description described = blank_description();
    const bmp_status status = from.describe(&described);
    if (status == BMP_OK) {
        description = described;
    }
    return status;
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
    if (!rows_inside(pixels, width, height, stride, layout, zero_stride_of(layout))) {
        return BMP_ERR_FILE;
    }
    if (saved_by_save_bmp(layout)) {
        return file_calls<name_char>::save(file_name, pixels.data(), width, height, dots_per_inch,
                                           saved_depth(layout), stride);
    }
    return file_calls<name_char>::image_save(file_name, pixels.data(), width, height, dots_per_inch,
                                             converted_layout(layout), stride);
}

template <class name_char>
bmp_status save_indexed_named(const name_char* file_name, std::span<const std::uint8_t> indices,
                              std::int32_t width, std::int32_t height, std::int32_t stride,
                              std::span<const palette_entry> palette, std::int32_t dots_per_inch,
                              indexed_format format) noexcept {
    if (!rows_inside(indices, width, height, stride, pixel_layout::index,
                     zero_stride::tight_rows)) {
        return BMP_ERR_FILE;
    }
    const std::int32_t entries = palette_count(palette);
    return file_calls<name_char>::indexed_save(
        file_name, indices.data(), width, height, dots_per_inch, stride, palette_bytes(palette),
        entries, indexed_depth(format, entries), indexed_compression(format));
}

template <class name_char>
bmp_status save16_named(const name_char* file_name, std::span<const std::uint8_t> pixels,
                        std::int32_t width, std::int32_t height, std::int32_t stride,
                        pixel_layout layout, std::int32_t dots_per_inch, format16 format) noexcept {
    if (!rows_inside(pixels, width, height, stride, layout, zero_stride::tight_rows)) {
        return BMP_ERR_FILE;
    }
    return file_calls<name_char>::image16_save(file_name, pixels.data(), width, height,
                                               dots_per_inch, converted_layout(layout), stride,
                                               static_cast<std::int32_t>(format));
}

/*
 * The bytes a memory saver writes, into `bytes`, which is replaced only on
 * success: asked for the size with no room, then given a buffer of that size.
 * -1 when the buffer cannot be allocated, as the savers give -1 when they run
 * out of memory.
 */
template <class memory_saver>
bmp_status encode_with(const memory_saver& save_into, std::vector<std::uint8_t>& bytes) noexcept {
    std::size_t byte_count = 0;
    // A BMP file is never empty: with no room, the size comes back with -4,
    // unless the image is refused.
    const bmp_status asked = save_into(nullptr, 0, &byte_count);
    if (asked != BMP_ERR_CAPACITY) {
        return asked;
    }
    std::vector<std::uint8_t> encoded;
    if (!allocate(encoded, byte_count)) {
        return BMP_ERR_FILE;
    }
    const bmp_status written = save_into(encoded.data(), encoded.size(), &byte_count);
    if (written != BMP_OK) {
        return written;
    }
    bytes = std::move(encoded);
    return BMP_OK;
}

/* An image's own bytes say what they are: only an index image is saved as
 * indices. */
template <class name_char>
bmp_status save_indexed_image_named(const name_char* file_name, const image& picture,
                                    indexed_format format) noexcept {
    if (picture.layout != pixel_layout::index) {
        return BMP_ERR_FILE;
    }
    return save_indexed_named(file_name, picture.pixels, picture.width, picture.height,
                              picture.stride, picture.palette, picture.resolution, format);
}

template <class name_char>
bmp_status save_image_named(const name_char* file_name, const image& picture) noexcept {
    if (picture.layout == pixel_layout::index) {
        return save_indexed_image_named(file_name, picture, indexed_format{});
    }
    return save_named(file_name, picture.pixels, picture.width, picture.height, picture.stride,
                      picture.layout, picture.resolution);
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
 * bgr, rgb, bgra or rgba; or, since 1.3, a palette file's indices in layout
 * index, with its palette. read_BMP_image_header, then read_BMP_image into a
 * buffer of bmp_image_size bytes, tight rows: the image's stride is width
 * times the pixel's bytes, its height positive, its depth and resolution
 * the file's; for indices, then read_BMP_description for the palette.
 * `picture` is replaced only on success.
 * Codes: those of read_BMP_image_header while the header is read, then those
 * of read_BMP_image (-3 for indices of a file without a palette), then those
 * of read_BMP_description; also -3 for layout mono or none (before the file
 * is opened) and, as load without a layout gives it, for an image whose
 * buffer passes 2^31 - 1 bytes (before anything is allocated); -2 when the
 * buffer cannot be allocated.
 * A file that changes between the header and the pixels (or the palette) is
 * read again, as load without a layout does, with the same codes.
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
 * Since 1.3: every field of a file's headers and its palette, through
 * read_BMP_description (read_BMP_description_mem for bytes in memory), with
 * its codes: `size` is set here, and `description` written only on success.
 */
inline bmp_status describe(const char* file_name, bmp_description& description) noexcept {
    return detail::describe_source(detail::named_file<char>{file_name}, description);
}

inline bmp_status describe(const std::filesystem::path& file_name,
                           bmp_description& description) noexcept {
    using name_char = std::filesystem::path::value_type;
    return detail::describe_source(detail::named_file<name_char>{file_name.c_str()}, description);
}

inline bmp_status describe(std::span<const std::uint8_t> bytes,
                           bmp_description& description) noexcept {
    return detail::describe_source(detail::file_in_memory{bytes}, description);
}

/*
 * Saves `height` rows that start `stride` bytes apart in `pixels`:
 *   mono, gray, bgr  through save_bmp at depth 1, 8 or 24, with its codes;
 *                    a stride of 0 reads the first row for every row;
 *   rgb, bgra, rgba  through save_BMP_image at depth 24 or 32 (with an alpha
 *                    mask), with its codes; a stride of 0 means tight rows.
 * Layout none and negative sizes are refused by the C function (-1), and
 * so is index, which needs its palette: the save below that takes one. Also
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
 * Since 1.3: saves `height` rows of indices, one byte a pixel, that start
 * `stride` bytes apart in `indices` (0: tight rows), with `palette`, as a
 * palette file of the depth and compression `format` asks for, through
 * save_BMP_indexed with its codes: -1 with the file untouched for an index
 * past the palette, an empty palette or one larger than the depth holds, a
 * depth other than 1, 2, 4 and 8, run-length coding at 1 or 2 bits. Also -1
 * for the checks of the span the save above makes.
 */
inline bmp_status save(const char* file_name, std::span<const std::uint8_t> indices,
                       std::int32_t width, std::int32_t height, std::int32_t stride,
                       std::span<const palette_entry> palette, std::int32_t dots_per_inch,
                       indexed_format format) noexcept {
    return detail::save_indexed_named(file_name, indices, width, height, stride, palette,
                                      dots_per_inch, format);
}

inline bmp_status save(const std::filesystem::path& file_name,
                       std::span<const std::uint8_t> indices, std::int32_t width,
                       std::int32_t height, std::int32_t stride,
                       std::span<const palette_entry> palette, std::int32_t dots_per_inch,
                       indexed_format format) noexcept {
    return detail::save_indexed_named(file_name.c_str(), indices, width, height, stride, palette,
                                      dots_per_inch, format);
}

/*
 * Since 1.3: saves rows in a colour layout (gray, bgr, rgb, bgra, rgba; alpha
 * is dropped) as a 16-bit file in `format`, through save_BMP_image16 with its
 * codes (-1 for the other layouts). A stride of 0 means tight rows, in every
 * layout; the checks of the span as above.
 */
inline bmp_status save(const char* file_name, std::span<const std::uint8_t> pixels,
                       std::int32_t width, std::int32_t height, std::int32_t stride,
                       pixel_layout layout, std::int32_t dots_per_inch, format16 format) noexcept {
    return detail::save16_named(file_name, pixels, width, height, stride, layout, dots_per_inch,
                                format);
}

inline bmp_status save(const std::filesystem::path& file_name, std::span<const std::uint8_t> pixels,
                       std::int32_t width, std::int32_t height, std::int32_t stride,
                       pixel_layout layout, std::int32_t dots_per_inch, format16 format) noexcept {
    return detail::save16_named(file_name.c_str(), pixels, width, height, stride, layout,
                                dots_per_inch, format);
}

/*
 * Saves an image, loaded or filled by the caller, at its own layout, stride
 * and resolution: an index image with its palette and indexed_format{} (the
 * smallest depth of 1, 4 and 8 that holds the palette, uncompressed), the
 * others as the save of rows above. The file stores pixels per metre and
 * both conversions truncate, so a file saved at 300 dpi loads as 299 and,
 * saved again, as 298.
 */
inline bmp_status save(const char* file_name, const image& picture) noexcept {
    return detail::save_image_named(file_name, picture);
}

inline bmp_status save(const std::filesystem::path& file_name, const image& picture) noexcept {
    return detail::save_image_named(file_name.c_str(), picture);
}

/* Since 1.3: an index image in `format`; -1 for an image in another layout. */
inline bmp_status save(const char* file_name, const image& picture,
                       indexed_format format) noexcept {
    return detail::save_indexed_image_named(file_name, picture, format);
}

inline bmp_status save(const std::filesystem::path& file_name, const image& picture,
                       indexed_format format) noexcept {
    return detail::save_indexed_image_named(file_name.c_str(), picture, format);
}

/* Since 1.3: an image in a colour layout as a 16-bit file in `format`. */
inline bmp_status save(const char* file_name, const image& picture, format16 format) noexcept {
    return detail::save16_named(file_name, picture.pixels, picture.width, picture.height,
                                picture.stride, picture.layout, picture.resolution, format);
}

inline bmp_status save(const std::filesystem::path& file_name, const image& picture,
                       format16 format) noexcept {
    return detail::save16_named(file_name.c_str(), picture.pixels, picture.width, picture.height,
                                picture.stride, picture.layout, picture.resolution, format);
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
    if (!detail::rows_inside(pixels, width, height, stride, layout,
                             detail::zero_stride_of(layout))) {
        return BMP_ERR_FILE;
    }
    return detail::encode_with(
        [&](std::uint8_t* out, std::size_t capacity, std::size_t* size) noexcept {
            if (detail::saved_by_save_bmp(layout)) {
                return save_bmp_mem(out, capacity, size, pixels.data(), width, height,
                                    dots_per_inch, detail::saved_depth(layout), stride);
            }
            return save_BMP_image_mem(out, capacity, size, pixels.data(), width, height,
                                      dots_per_inch, detail::converted_layout(layout), stride);
        },
        bytes);
}

/* Since 1.3: the bytes the save of indices writes, through
 * save_BMP_indexed_mem, as encode above. */
inline bmp_status encode(std::span<const std::uint8_t> indices, std::int32_t width,
                         std::int32_t height, std::int32_t stride,
                         std::span<const palette_entry> palette, std::int32_t dots_per_inch,
                         indexed_format format, std::vector<std::uint8_t>& bytes) noexcept {
    if (!detail::rows_inside(indices, width, height, stride, pixel_layout::index,
                             detail::zero_stride::tight_rows)) {
        return BMP_ERR_FILE;
    }
    const std::int32_t entries = detail::palette_count(palette);
    return detail::encode_with(
        [&](std::uint8_t* out, std::size_t capacity, std::size_t* size) noexcept {
            return save_BMP_indexed_mem(out, capacity, size, indices.data(), width, height,
                                        dots_per_inch, stride, detail::palette_bytes(palette),
                                        entries, detail::indexed_depth(format, entries),
                                        detail::indexed_compression(format));
        },
        bytes);
}

/* Since 1.3: the bytes the 16-bit save writes, through save_BMP_image16_mem,
 * as encode above. */
inline bmp_status encode(std::span<const std::uint8_t> pixels, std::int32_t width,
                         std::int32_t height, std::int32_t stride, pixel_layout layout,
                         std::int32_t dots_per_inch, format16 format,
                         std::vector<std::uint8_t>& bytes) noexcept {
    if (!detail::rows_inside(pixels, width, height, stride, layout,
                             detail::zero_stride::tight_rows)) {
        return BMP_ERR_FILE;
    }
    return detail::encode_with(
        [&](std::uint8_t* out, std::size_t capacity, std::size_t* size) noexcept {
            return save_BMP_image16_mem(out, capacity, size, pixels.data(), width, height,
                                        dots_per_inch, detail::converted_layout(layout), stride,
                                        static_cast<std::int32_t>(format));
        },
        bytes);
}

/* Since 1.3: an index image in `format`; -1 for an image in another layout. */
inline bmp_status encode(const image& picture, indexed_format format,
                         std::vector<std::uint8_t>& bytes) noexcept {
    if (picture.layout != pixel_layout::index) {
        return BMP_ERR_FILE;
    }
    return encode(picture.pixels, picture.width, picture.height, picture.stride, picture.palette,
                  picture.resolution, format, bytes);
}

/* The bytes save(name, picture) writes: an index image as indexed_format{}. */
inline bmp_status encode(const image& picture, std::vector<std::uint8_t>& bytes) noexcept {
    if (picture.layout == pixel_layout::index) {
        return encode(picture, indexed_format{}, bytes);
    }
    return encode(picture.pixels, picture.width, picture.height, picture.stride, picture.layout,
                  picture.resolution, bytes);
}

/* Since 1.3: an image in a colour layout as a 16-bit file in `format`. */
inline bmp_status encode(const image& picture, format16 format,
                         std::vector<std::uint8_t>& bytes) noexcept {
    return encode(picture.pixels, picture.width, picture.height, picture.stride, picture.layout,
                  picture.resolution, format, bytes);
}

}  // namespace tavbmp

#endif /* TAVBMP_HPP */

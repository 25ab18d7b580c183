// read_BMP_file and its bounded, in-memory and UTF-16 forms: the pixels of a
// 1-, 4-, 8- or 24-bit file, into the caller's buffer, top row first; and the
// size of that buffer.
#include "read/readers.h"
#include "read/row_loader.h"
#include "tavbmp.h"

using namespace tavbmp;

// The false flag makes this load unbounded, so the 0 after it is a filler and not a limit. The
// caller must provide a large enough buffer beforehand, for instance by passing the record from
// read_BMP_header to bmp_buffer_size.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file(const char* file_name,
                                                           std::uint8_t* pixels,
                                                           std::int32_t* width,
                                                           std::int32_t* height) {
    return load_file({file_name, nullptr}, {pixels, false, 0, width, height});
}

// The true flag makes capacity a limit in bytes on what is placed, so a capacity of 0 here really
// means no room.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file_bounded(const char* file_name,
                                                                   std::uint8_t* pixels,
                                                                   std::size_t capacity,
                                                                   std::int32_t* width,
                                                                   std::int32_t* height) {
    return load_file({file_name, nullptr}, {pixels, true, capacity, width, height});
}

// The bytes in memory have no unbounded form: size limits what is read and capacity what is
// written, and the two are independent.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL
read_BMP_file_mem(const std::uint8_t* data, std::size_t size, std::uint8_t* pixels,
                  std::size_t capacity, std::int32_t* width, std::int32_t* height) {
    return load_memory(data, size, {pixels, true, capacity, width, height});
}

// A result of 0 means there is no size to give: no record, a depth this loader does not take, or a
// shape that does not fit. Callers should test for it before allocating.
extern "C" TAVBMP_API std::size_t TAVBMP_CALL bmp_buffer_size(const bmp_info* info) {
    // The null test must come first, since the depth is read through the pointer.
    if (info == nullptr || !is_loaded_depth(info->bits_per_pixel)) {
        return 0;
    }
    const image_shape shape{info->bits_per_pixel, info->width, info->height};
    // Sizes past 2^31 - 1 bytes are refused by the load, so they fit a size_t.
    return shape_fits(shape) ? static_cast<std::size_t>(placed_bytes(shape)) : 0;
}

#if defined(_WIN32)
// The wide name goes in the second slot of the pair and the narrow one stays null; the load is
// unbounded, as in read_BMP_file.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_fileW(const wchar_t* file_name,
                                                            std::uint8_t* pixels,
                                                            std::int32_t* width,
                                                            std::int32_t* height) {
    return load_file({nullptr, file_name}, {pixels, false, 0, width, height});
}

// Differs from read_BMP_file_bounded only in which slot of the name pair is filled.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file_boundedW(const wchar_t* file_name,
                                                                    std::uint8_t* pixels,
                                                                    std::size_t capacity,
                                                                    std::int32_t* width,
                                                                    std::int32_t* height) {
    return load_file({nullptr, file_name}, {pixels, true, capacity, width, height});
}
#endif

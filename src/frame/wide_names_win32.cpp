// The Windows entry points that take UTF-16 file names: the same readers and
// saver as their byte-string twins, with the name passed on to the wide
// system calls unchanged.
#include "read/readers.h"
#include "tavbmp.h"
#include "write/savers.h"

using namespace tavbmp;

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_headerW(const wchar_t* file_name,
                                                              bmp_info* info) {
    // The first member, the byte-string name, stays null, so the Windows open takes its
    // CreateFileW branch. A null file_name leaves both members null, the case file_name::missing()
    // reports.
    return query_file({nullptr, file_name}, info);
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_fileW(const wchar_t* file_name,
                                                            std::uint8_t* pixels,
                                                            std::int32_t* width,
                                                            std::int32_t* height) {
    // This signature has no buffer size to pass on, so the bound is given as false with a
    // placeholder 0.
    return load_file({nullptr, file_name}, {pixels, false, 0, width, height});
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file_boundedW(const wchar_t* file_name,
                                                                    std::uint8_t* pixels,
                                                                    std::size_t capacity,
                                                                    std::int32_t* width,
                                                                    std::int32_t* height) {
    // The flag travels apart from the number, so a capacity of 0 still differs from the unbounded
    // call's false and 0.
    return load_file({nullptr, file_name}, {pixels, true, capacity, width, height});
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_bmpW(
    const wchar_t* file_name, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t bits_per_pixel, std::int32_t stride) {
    // Four neighbouring values share the type std::int32_t, so swapping two here would still
    // compile; keep them in parameter order.
    return save_file({nullptr, file_name},
                     {pixels, width, height, dots_per_inch, bits_per_pixel, stride});
}

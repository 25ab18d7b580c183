// read_BMP_header, read_BMP_header_mem and, on Windows, read_BMP_headerW: the
// dimensions, depth and resolution of a BMP file, from its name (in the
// system's code page, or in UTF-16) or from its bytes in memory.
#include "read/readers.h"
#include "tavbmp.h"

using namespace tavbmp;

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_header(const char* file_name,
                                                             bmp_info* info) {
    return query_file({file_name, nullptr}, info);
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_header_mem(const std::uint8_t* data,
                                                                 std::size_t size, bmp_info* info) {
    return query_memory(data, size, info);
}

#if defined(_WIN32)
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_headerW(const wchar_t* file_name,
                                                              bmp_info* info) {
    return query_file({nullptr, file_name}, info);
}
#endif

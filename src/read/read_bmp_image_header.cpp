// read_BMP_image_header and its in-memory and UTF-16 forms: the record
// read_BMP_header fills, for every file read_BMP_image decodes.
#include "read/image_readers.h"
#include "tavbmp.h"

using namespace tavbmp;

// Goes through describe_file, where read_BMP_header uses query_file; both fill a bmp_info, so a
// caller can switch between them without changing its record.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_header(const char* file_name,
                                                                   bmp_info* info) {
    return describe_file({file_name, nullptr}, info);
}

// Needs no file name: the data pointer and its size in bytes stand in for the file.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_header_mem(const std::uint8_t* data,
                                                                       std::size_t size,
                                                                       bmp_info* info) {
    return describe_memory(data, size, info);
}

#if defined(_WIN32)
// Built on Windows only, with the narrow slot null.
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_headerW(const wchar_t* file_name,
                                                                    bmp_info* info) {
    return describe_file({nullptr, file_name}, info);
}
#endif

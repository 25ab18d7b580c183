// read_BMP_description and its in-memory and UTF-16 forms: every field of the
// headers and the palette of a file read_BMP_image decodes.
#include "read/image_readers.h"
#include "tavbmp.h"

using namespace tavbmp;

extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_description(const char* file_name,
                                                                  bmp_description* description) {
    return read_description_of_file({file_name, nullptr}, description);
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL
read_BMP_description_mem(const std::uint8_t* data, std::size_t size, bmp_description* description) {
    return read_description_of_memory(data, size, description);
}

#if defined(_WIN32)
extern "C" TAVBMP_API bmp_status TAVBMP_CALL read_BMP_descriptionW(const wchar_t* file_name,
                                                                   bmp_description* description) {
    return read_description_of_file({nullptr, file_name}, description);
}
#endif

// save_BMP_indexed, save_BMP_indexed_mem and, on Windows, save_BMP_indexedW:
// palette indices with the caller's palette to a 1-, 2-, 4- or 8-bit BMP
// file, or into memory, plain or run-length coded; read_BMP_image gives
// the indices back in BMP_LAYOUT_INDEX.
#include "tavbmp.h"
#include "write/save_plan.h"
#include "write/savers.h"

using namespace tavbmp;

namespace {

// A stride of 0 means rows that follow each other with no gap; a
// compression other than the two is refused.
save_request indexed_request(const std::uint8_t* indices, std::int32_t width, std::int32_t height,
                             std::int32_t dots_per_inch, std::int32_t stride,
                             const std::uint8_t* palette, std::int32_t palette_entries,
                             std::int32_t bits_per_pixel, std::int32_t compression) noexcept {
    // A compression outside the two becomes the refused format here, not an error of its own:
    // plan_save then gets a depth of 0 from file_format_of and returns false before any index is
    // read.
    const bool known_compression =
        compression == BMP_COMPRESSION_NONE || compression == BMP_COMPRESSION_RLE;
    // The braces fill the first six members of save_request by position, so their order must
    // follow the struct. An index takes one byte in the caller's buffer whatever the file's depth,
    // so a stride of 0 becomes the width: 10 indices give 10 bytes, even for a 1-bit file.
    save_request request{indices,
                         width,
                         height,
                         dots_per_inch,
                         known_compression ? saved_format::indexed : saved_format::refused,
                         stride == 0 ? std::int64_t{width} : std::int64_t{stride}};
    // Only the pointer is kept. plan_save checks it for null and the entry count against the
    // depth, 1 to 16 entries at 4 bits, then copies the colours into its plan.
    request.palette = palette;
    request.palette_entries = palette_entries;
    request.bits_per_index = bits_per_pixel;
    // Run-length coding goes with 4 or 8 bits only; plan_save refuses it at 1 and 2.
    request.run_length = compression == BMP_COMPRESSION_RLE;
    return request;
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_indexed(
    const char* file_name, const std::uint8_t* indices, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t stride, const std::uint8_t* palette,
    std::int32_t palette_entries, std::int32_t bits_per_pixel, std::int32_t compression) {
    return save_file({file_name, nullptr},
                     indexed_request(indices, width, height, dots_per_inch, stride, palette,
                                     palette_entries, bits_per_pixel, compression));
}

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_indexed_mem(
    std::uint8_t* out, std::size_t capacity, std::size_t* size, const std::uint8_t* indices,
    std::int32_t width, std::int32_t height, std::int32_t dots_per_inch, std::int32_t stride,
    const std::uint8_t* palette, std::int32_t palette_entries, std::int32_t bits_per_pixel,
    std::int32_t compression) {
    // The size of run-length codes depends on the indices, not just on width and height. A call
    // with a null `out` and a capacity of 0 returns -4 with the needed size in *size, and a second
    // call can then pass that much memory.
    return save_memory(out, capacity, size,
                       indexed_request(indices, width, height, dots_per_inch, stride, palette,
                                       palette_entries, bits_per_pixel, compression));
}

#if defined(_WIN32)
extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_BMP_indexedW(
    const wchar_t* file_name, const std::uint8_t* indices, std::int32_t width, std::int32_t height,
    std::int32_t dots_per_inch, std::int32_t stride, const std::uint8_t* palette,
    std::int32_t palette_entries, std::int32_t bits_per_pixel, std::int32_t compression) {
    return save_file({nullptr, file_name},
                     indexed_request(indices, width, height, dots_per_inch, stride, palette,
                                     palette_entries, bits_per_pixel, compression));
}
#endif

// save_bmp_mem: the bytes save_bmp would write into a file, into the
// caller's memory instead.
#include <cstring>

#include "frame/status.h"
#include "tavbmp.h"
#include "write/save_plan.h"

using namespace tavbmp;

extern "C" TAVBMP_API bmp_status TAVBMP_CALL
save_bmp_mem(std::uint8_t* out, std::size_t capacity, std::size_t* size, const std::uint8_t* pixels,
             std::int32_t width, std::int32_t height, std::int32_t dots_per_inch,
             std::int32_t bits_per_pixel, std::int32_t stride) {
    const save_request request{pixels, width, height, dots_per_inch, bits_per_pixel, stride};
    save_plan plan{};
    if (size == nullptr || (out == nullptr && capacity > 0) || !plan_save(request, plan)) {
        return status_file_error;
    }
    *size = plan.file_bytes;
    // A null `out` came with a capacity of 0: no room for the headers alone.
    if (out == nullptr || plan.file_bytes > capacity) {
        return status_capacity_error;
    }
    // Headers, palette and rows in file order; the rows go from the caller's
    // buffer to their place in `out` with no copy in between.
    std::memcpy(out, plan.header.data(), plan.header.size());
    std::uint8_t* next = out + plan.header.size();
    if (plan.palette_bytes > 0) {
        const saved_palette palette = make_saved_palette(plan.depth);
        std::memcpy(next, palette.data(), plan.palette_bytes);
        next += plan.palette_bytes;
    }
    if (plan.file_row_bytes > 0 && plan.height > 0) {
        fill_file_rows(plan, pixels, stride, plan.height - 1, plan.height, next);
    }
    return status_ok;
}

// The memory saver: the bytes the file saver would write, into the caller's
// memory instead.
#include <cstring>

#include "frame/status.h"
#include "write/rle_encoder.h"
#include "write/save_plan.h"
#include "write/savers.h"

namespace tavbmp {

bmp_status save_memory(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                       const save_request& request) noexcept {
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
    std::memcpy(out, plan.header.data(), plan.header_bytes);
    std::uint8_t* next = out + plan.header_bytes;
    if (plan.palette_bytes > 0) {
        std::memcpy(next, plan.palette.data(), plan.palette_bytes);
        next += plan.palette_bytes;
    }
    if (plan.file_row_bytes == 0 || plan.height == 0) {
        return status_ok;
    }
    if (plan.run_length) {
        // The plan counted the codes: they fit the bytes it states.
        for (std::int32_t row = plan.height - 1; row >= 0; --row) {
            next += fill_coded_row(plan, request.pixels, request.stride, row, next);
        }
        encode_rle_end(next);
    } else {
        fill_file_rows(plan, request.pixels, request.stride, plan.height - 1, plan.height, next);
    }
    return status_ok;
}

}  // namespace tavbmp

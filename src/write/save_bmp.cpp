// save_bmp: a mono, gray or BGR image from the caller's buffer to a BMP file.
#include "frame/heap_block.h"
#include "frame/platform.h"
#include "frame/status.h"
#include "image/row_conversions.h"
#include "tavbmp.h"
#include "write/save_plan.h"

#include <cstddef>

using namespace tavbmp;

namespace {

bool write_exact(platform::write_stream* stream, const void* bytes, std::size_t byte_count) noexcept {
    return platform::write(stream, bytes, byte_count) == byte_count;
}

// The file is bottom-up: the caller's last row goes first.
const std::uint8_t* caller_row(const std::uint8_t* pixels, std::int32_t row, std::int32_t stride) noexcept {
    return pixels + static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(row) * stride);
}

// Callers give 1 = black; the file's palette has black at entry 0, so every
// row is complemented. The padding bytes of the row stay zero throughout.
bool write_mono_rows(platform::write_stream* stream, const save_plan& plan,
                     const std::uint8_t* pixels, std::int32_t stride) noexcept {
    heap_block row(plan.file_row_bytes);
    if (!row) {
        return false;
    }
    for (std::uint32_t k = 0; k < plan.file_row_bytes; ++k) {
        row.data()[k] = 0;
    }
    for (std::int32_t r = plan.height - 1; r >= 0; --r) {
        invert_mono_row(caller_row(pixels, r, stride), plan.width, row.data());
        if (!write_exact(stream, row.data(), plan.file_row_bytes)) {
            return false;
        }
    }
    return true;
}

// Only the pixel bytes come from the caller; the padding is written as zeros.
bool write_byte_rows(platform::write_stream* stream, const save_plan& plan,
                     const std::uint8_t* pixels, std::int32_t stride) noexcept {
    static constexpr std::uint8_t zero_padding[4] = {};
    const std::uint32_t padding = plan.file_row_bytes - plan.pixel_row_bytes;
    for (std::int32_t r = plan.height - 1; r >= 0; --r) {
        if (!write_exact(stream, caller_row(pixels, r, stride), plan.pixel_row_bytes) ||
            !write_exact(stream, zero_padding, padding)) {
            return false;
        }
    }
    return true;
}

bool write_image(platform::write_stream* stream, const save_plan& plan, const std::uint8_t* pixels,
                 std::int32_t stride) noexcept {
    const saved_palette palette = make_saved_palette(plan.depth);
    if (!write_exact(stream, plan.header.data(), plan.header.size()) ||
        !write_exact(stream, palette.data(), plan.palette_bytes)) {
        return false;
    }
    if (plan.file_row_bytes == 0) {
        return true;
    }
    return plan.depth == 1 ? write_mono_rows(stream, plan, pixels, stride)
                           : write_byte_rows(stream, plan, pixels, stride);
}

}  // namespace

extern "C" TAVBMP_API bmp_status TAVBMP_CALL save_bmp(const char* file_name,
                                                      const std::uint8_t* pixels,
                                                      std::int32_t width, std::int32_t height,
                                                      std::int32_t dots_per_inch,
                                                      std::int32_t bits_per_pixel,
                                                      std::int32_t stride) {
    save_plan plan{};
    if (!plan_save(bits_per_pixel, width, height, dots_per_inch, plan)) {
        platform::set_last_error(platform::invalid_parameter_error());
        return status_file_error;
    }
    platform::write_stream* stream = platform::open_for_writing(file_name);
    if (stream == nullptr) {
        return status_file_error;
    }
    if (!write_image(stream, plan, pixels, stride)) {
        // Closing may set its own code; the caller wants the write's.
        const platform::error_code failure = platform::last_error();
        platform::close(stream);
        platform::set_last_error(failure);
        return status_file_error;
    }
    // Buffered bytes reach the disk here; losing them is a failed save.
    if (!platform::close(stream)) {
        return status_file_error;
    }
    platform::set_last_error(0);
    return status_ok;
}

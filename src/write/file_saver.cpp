// The file saver: an image from the caller's buffer to a BMP file, for every
// entry point that saves to a file.
#include "frame/heap_block.h"
#include "frame/platform.h"
#include "frame/status.h"
#include "write/rle_encoder.h"
#include "write/save_plan.h"
#include "write/savers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace tavbmp {

namespace {

// Collects the pieces of the file in order and hands them to the platform
// many at a time: the header, the palette and the rows go out in a few
// system calls instead of one per row.
class gathered_writer {
public:
    explicit gathered_writer(platform::write_stream* stream) noexcept : stream_(stream) {}

    // False when an earlier batch failed to write.
    bool add(const void* bytes, std::uint32_t byte_count) noexcept {
        if (byte_count == 0) {
            return true;
        }
        if (piece_count_ == pieces_.size() && !flush()) {
            return false;
        }
        platform::write_piece* next = pieces_.data() + piece_count_;
        *next = {bytes, byte_count};
        ++piece_count_;
        batch_bytes_ += byte_count;
        return true;
    }

    // Writes what was added; true when the stream accepted all of it.
    bool flush() noexcept {
        const std::uint64_t accepted =
            platform::write_gathered(stream_, pieces_.data(), piece_count_);
        const bool complete = accepted == batch_bytes_;
        piece_count_ = 0;
        batch_bytes_ = 0;
        return complete;
    }

private:
    platform::write_stream* stream_;
    // Enough pieces that system calls are few, few enough to sit on the stack.
    std::array<platform::write_piece, 512> pieces_;
    std::size_t piece_count_ = 0;
    std::uint64_t batch_bytes_ = 0;
};

// Small rows are copied (complemented at depth 1) into the staging buffer
// and written a batch at a time.
bool write_staged_rows(gathered_writer& out, const save_plan& plan, const std::uint8_t* pixels,
                       std::int64_t stride) noexcept {
    const auto file_row = static_cast<std::ptrdiff_t>(plan.file_row_bytes);  // the file fits 4 GiB
    const auto rows_per_batch = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(save_staging_bytes / file_row, 1, plan.height));
    const auto staging_size = static_cast<std::size_t>(rows_per_batch * file_row);
    heap_block staging(staging_size);
    if (!staging) {
        return false;
    }
    for (std::int32_t first = plan.height - 1; first >= 0; first -= rows_per_batch) {
        const std::int32_t rows = std::min(rows_per_batch, first + 1);
        fill_file_rows(plan, pixels, stride, first, rows, staging.data());
        if (!out.add(staging.data(), static_cast<std::uint32_t>(rows * file_row)) || !out.flush()) {
            return false;
        }
    }
    return true;
}

// Large rows go from the caller's buffer to the file with no copy, many
// rows per system call; each row's padding comes from a block of zeros.
bool write_gathered_rows(gathered_writer& out, const save_plan& plan, const std::uint8_t* pixels,
                         std::int64_t stride) noexcept {
    static constexpr std::uint8_t zero_padding[4] = {};
    const std::uint32_t padding = plan.file_row_bytes - plan.pixel_row_bytes;
    for (std::int32_t r = plan.height - 1; r >= 0; --r) {
        if (!out.add(caller_row(pixels, r, stride), plan.pixel_row_bytes) ||
            !out.add(zero_padding, padding)) {
            return false;
        }
    }
    return out.flush();
}

// Run-length coded rows are coded into the staging buffer, from the last
// row up, as long as it has room for the longest, and written a batch at a
// time; the end of the bitmap follows the first row.
bool write_coded_rows(gathered_writer& out, const save_plan& plan, const std::uint8_t* pixels,
                      std::int64_t stride) noexcept {
    const std::uint64_t wanted = std::max<std::uint64_t>(
        save_staging_bytes, std::uint64_t{plan.largest_coded_row} + rle_end_bytes);
    if (wanted > std::numeric_limits<std::size_t>::max()) {
        return false;  // a row of codes no buffer of a 32-bit process holds
    }
    const auto staging_size = static_cast<std::size_t>(wanted);
    heap_block staging(staging_size);
    if (!staging) {
        return false;
    }
    std::size_t used = 0;
    const auto write_batch = [&]() noexcept {
        const bool written =
            out.add(staging.data(), static_cast<std::uint32_t>(used)) && out.flush();
        used = 0;
        return written;
    };
    for (std::int32_t row = plan.height - 1; row >= 0; --row) {
        if (staging_size - used < plan.largest_coded_row && !write_batch()) {
            return false;
        }
        used += fill_coded_row(plan, pixels, stride, row, staging.data() + used);
    }
    if (staging_size - used < rle_end_bytes && !write_batch()) {
        return false;
    }
    encode_rle_end(staging.data() + used);
    used += rle_end_bytes;
    return write_batch();
}

bool write_image(platform::write_stream* stream, const save_plan& plan, const std::uint8_t* pixels,
                 std::int64_t stride) noexcept {
    gathered_writer out(stream);
    if (!out.add(plan.header.data(), plan.header_bytes) ||
        !out.add(plan.palette.data(), plan.palette_bytes)) {
        return false;
    }
    if (plan.file_row_bytes == 0 || plan.height == 0) {
        return out.flush();
    }
    if (plan.run_length) {
        return write_coded_rows(out, plan, pixels, stride);
    }
    const bool staged = !rows_written_as_held(plan) || plan.file_row_bytes < smallest_gathered_row;
    return staged ? write_staged_rows(out, plan, pixels, stride)
                  : write_gathered_rows(out, plan, pixels, stride);
}

}  // namespace

bmp_status save_file(platform::file_name name, const save_request& request) noexcept {
    save_plan plan{};
    // Refused before the file is opened, so that an existing file survives.
    if (name.missing() || !plan_save(request, plan)) {
        platform::set_last_error(platform::invalid_parameter_error());
        return status_file_error;
    }
    platform::write_stream* stream = platform::open_for_writing(name);
    if (stream == nullptr) {
        return status_file_error;
    }
    if (!write_image(stream, plan, request.pixels, request.stride)) {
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

}  // namespace tavbmp

// save_bmp on arguments and pixels chosen by the input, then both readers on
// what it wrote, and save_bmp_mem on the same arguments against the file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/scratch_file.h"
#include "support/last_error.h"
#include "tavbmp.h"

namespace tavbmp::fuzz {

using test::invalid_parameter;
using test::save_error;
using test::set_save_error;
using test::some_error;

namespace {

constexpr std::uint8_t fill = 0xA5;
constexpr std::size_t guard_bytes = 64;
constexpr std::size_t parameter_bytes = 9;
constexpr std::size_t unset_size = 0x5A5A5A;

// The arguments an input asks for. Sizes stay small so that every input is
// quick; signs, strides and resolutions range freely.
struct save_arguments {
    std::int32_t depth, width, height, dpi, stride;

    static save_arguments from(const std::uint8_t* p) {
        save_arguments a{};
        const int choice = p[0] % 4;
        a.depth = choice == 0   ? 1
                  : choice == 1 ? 8
                  : choice == 2 ? 24
                                : static_cast<std::int8_t>(p[1]);
        a.width = p[2] | (p[3] & 0x03) << 8;  // up to 1023
        if (p[3] & 0x80) {
            a.width = -a.width - 1;
        }
        // Mostly short images; sometimes tall enough for several batches of rows.
        a.height = (p[4] & 0x80) != 0 ? (p[4] & 0x7F) * 8 : p[4] % 48;
        if (p[3] & 0x40) {
            a.height = -a.height - 1;
        }
        const std::int32_t extra = p[3] >> 2 & 0x07;
        a.dpi = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[5]) | static_cast<std::uint32_t>(p[6]) << 8 |
            static_cast<std::uint32_t>(p[7]) << 16 | static_cast<std::uint32_t>(p[8]) << 24);
        a.stride = pixel_row_bytes(a) + extra;
        if (p[0] & 0x80) {
            a.stride = -a.stride;  // rows walk upward in memory
        }
        return a;
    }

    static std::int32_t pixel_row_bytes(const save_arguments& a) {
        if (a.width < 0) {
            return 0;
        }
        return a.depth == 1    ? (a.width + 7) / 8
               : a.depth == 8  ? a.width
               : a.depth == 24 ? 3 * a.width
                               : 0;
    }

    bool valid() const {
        const std::int64_t pixels_per_metre = std::int64_t{dpi} * 10000 / 254;
        return (depth == 1 || depth == 8 || depth == 24) && width >= 0 && height >= 0 &&
               pixels_per_metre >= INT32_MIN && pixels_per_metre <= INT32_MAX;
    }
};

// What one save_bmp_mem call left: its status and count, the last-error
// code, and `out`: `room` bytes and a guard after them, all holding the fill
// before the call. The call is told `capacity`, which is more than the room
// only for calls that must write nothing: a byte written there changes the
// guard or lands past the block, where AddressSanitizer stops. A capacity of
// 0 goes with a null `out`.
struct memory_save {
    bmp_status status = 0;
    std::size_t size = unset_size;
    std::vector<std::uint8_t> out;
    bool kept_last_error = false;

    bool untouched_from(std::size_t at) const {
        return std::all_of(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(),
                           [](std::uint8_t byte) { return byte == fill; });
    }
    std::string described(std::size_t capacity) const {
        return "save_bmp_mem with capacity " + std::to_string(capacity) + " returned " +
               std::to_string(status) + " and size " + std::to_string(size);
    }
};

memory_save save_to_memory(const save_arguments& a, const std::uint8_t* first_row, std::size_t room,
                           std::size_t capacity) {
    memory_save m;
    m.out.assign(room + guard_bytes, fill);
    set_save_error(some_error);
    m.status = save_bmp_mem(capacity > 0 ? m.out.data() : nullptr, capacity, &m.size, first_row,
                            a.width, a.height, a.dpi, a.depth, a.stride);
    m.kept_last_error = save_error() == some_error;
    return m;
}

// What save_bmp refuses, save_bmp_mem refuses without writing or counting.
std::string check_memory_refused(const save_arguments& a, const std::uint8_t* first_row) {
    const memory_save refused = save_to_memory(a, first_row, 0, guard_bytes);
    if (refused.status != -1 || refused.size != unset_size || !refused.untouched_from(0)) {
        return "refused " + refused.described(guard_bytes);
    }
    if (!refused.kept_last_error) {
        return "refused save_bmp_mem changed the last-error code";
    }
    return "";
}

// save_bmp_mem gives exactly the saved file's bytes when they fit, and
// otherwise -4 with their count, writing nothing.
std::string check_memory_save(const save_arguments& a, const std::uint8_t* first_row,
                              const std::string& path) {
    std::vector<std::uint8_t> file;
    if (!read_scratch_file(path, file) || file.empty()) {
        return "";  // nothing to compare with
    }
    const std::size_t bytes = file.size();
    const memory_save asking = save_to_memory(a, first_row, 0, 0);
    const memory_save short_by_one = save_to_memory(a, first_row, 0, bytes - 1);
    const memory_save whole = save_to_memory(a, first_row, bytes, bytes);
    if (!asking.kept_last_error || !short_by_one.kept_last_error || !whole.kept_last_error) {
        return "save_bmp_mem changed the last-error code";
    }
    const std::string file_size = " for a file of " + std::to_string(bytes) + " bytes";
    if (asking.status != -4 || asking.size != bytes) {
        return asking.described(0) + file_size;
    }
    if (short_by_one.status != -4 || short_by_one.size != bytes ||
        !short_by_one.untouched_from(0)) {
        return short_by_one.described(bytes - 1) + file_size +
               (short_by_one.untouched_from(0) ? "" : ", writing into the buffer");
    }
    if (whole.status != 0 || whole.size != bytes || !whole.untouched_from(bytes)) {
        return whole.described(bytes) + file_size +
               (whole.untouched_from(bytes) ? "" : ", writing past the capacity");
    }
    const auto first_difference = std::mismatch(file.begin(), file.end(), whole.out.begin());
    if (first_difference.first != file.end()) {
        return "save_bmp_mem writes other bytes than save_bmp, from byte " +
               std::to_string(first_difference.first - file.begin());
    }
    return "";
}

std::string check_refused(const save_arguments& a, const std::uint8_t* first_row,
                          const std::string& path) {
    static const std::uint8_t original[] = {'k', 'e', 'e', 'p'};
    if (!write_scratch_file(path, original, sizeof original)) {
        return "";
    }
    set_save_error(0);
    const bmp_status status =
        save_bmp(path.c_str(), first_row, a.width, a.height, a.dpi, a.depth, a.stride);
    if (status != -1 || save_error() != invalid_parameter) {
        return "refused save returned " + std::to_string(status) + " with errno " +
               std::to_string(save_error());
    }
    std::vector<std::uint8_t> content;
    if (!read_scratch_file(path, content) || content.size() != sizeof original ||
        std::memcmp(content.data(), original, sizeof original) != 0) {
        return "refused save touched the file";
    }
    return "";
}

std::string check_read_back(const save_arguments& a, const std::uint8_t* first_row,
                            const std::string& path) {
    bmp_info info{};
    if (const bmp_status status = read_BMP_header(path.c_str(), &info); status != 0) {
        return "read_BMP_header of a saved file returned " + std::to_string(status);
    }
    const auto resolution = static_cast<std::int32_t>(
        static_cast<std::int64_t>(std::int64_t{a.dpi} * 10000 / 254) * 254 / 10000);
    if (info.width != a.width || info.height != a.height || info.bits_per_pixel != a.depth ||
        info.resolution != resolution || info.height_again != a.height) {
        return "read_BMP_header of a saved file gives another record";
    }
    const std::size_t loaded_row = a.depth == 1
                                       ? static_cast<std::size_t>((a.width + 7) / 8)
                                       : static_cast<std::size_t>(4 * ((3 * a.width + 3) / 4));
    const std::size_t loaded_bytes = loaded_row * static_cast<std::size_t>(a.height);
    std::vector<std::uint8_t> loaded(loaded_bytes + guard_bytes, fill);
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (const bmp_status status = read_BMP_file(path.c_str(), loaded.data(), &width, &height);
        status != 0) {
        return "read_BMP_file of a saved file returned " + std::to_string(status);
    }
    if (width != a.width || height != a.height) {
        return "read_BMP_file of a saved file gives another size";
    }
    for (std::int32_t y = 0; y < a.height; ++y) {
        const std::uint8_t* in = first_row + static_cast<std::ptrdiff_t>(y) * a.stride;
        const std::uint8_t* out = loaded.data() + loaded_row * static_cast<std::size_t>(y);
        for (std::size_t k = 0; k < loaded_row; ++k) {
            std::uint8_t expected = 0;  // 24-bit padding comes from the file, as zeros
            const std::size_t pixel_bytes =
                static_cast<std::size_t>(save_arguments::pixel_row_bytes(a));
            if (a.depth == 1 || (a.depth == 24 && k < pixel_bytes)) {
                // At depth 1 even the bits past the width come back: complemented twice.
                expected = in[k];
            } else if (a.depth == 8) {
                expected = k < 3 * pixel_bytes ? in[k / 3] : fill;  // grey to three equal bytes
            }
            if (out[k] != expected) {
                return std::to_string(a.depth) + "-bit read back differs at row " +
                       std::to_string(y) + " byte " + std::to_string(k);
            }
        }
    }
    for (std::size_t k = loaded_bytes; k < loaded.size(); ++k) {
        if (loaded[k] != fill) {
            return "read_BMP_file wrote past the buffer of a saved file";
        }
    }
    return "";
}

}  // namespace

std::string check_save(const std::uint8_t* data, std::size_t size, const check_options& options) {
    const std::string& scratch_file = options.scratch_file;
    if (size < parameter_bytes) {
        return "";
    }
    const save_arguments a = save_arguments::from(data);
    // Exactly the bytes the arguments allow save_bmp to read, in a block of
    // their own, so that reading one more is caught.
    const auto row_step = static_cast<std::size_t>(a.stride < 0 ? -a.stride : a.stride);
    const auto pixel_row = static_cast<std::size_t>(save_arguments::pixel_row_bytes(a));
    const std::size_t total = a.height > 0 && pixel_row > 0
                                  ? row_step * static_cast<std::size_t>(a.height - 1) + pixel_row
                                  : 0;
    const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[total]);
    const std::size_t supplied = size - parameter_bytes;
    for (std::size_t k = 0; k < total; ++k) {
        pixels[k] =
            supplied > 0 ? data[parameter_bytes + k % supplied] : static_cast<std::uint8_t>(k * 31);
    }
    const std::uint8_t* first_row =
        a.stride < 0 && a.height > 0
            ? pixels.get() + row_step * static_cast<std::size_t>(a.height - 1)
            : pixels.get();
    if (!a.valid()) {
        std::string finding = check_refused(a, first_row, scratch_file);
        return finding.empty() ? check_memory_refused(a, first_row) : finding;
    }
    set_save_error(some_error);
    const bmp_status status =
        save_bmp(scratch_file.c_str(), first_row, a.width, a.height, a.dpi, a.depth, a.stride);
    if (status != 0 || save_error() != 0) {
        return "save returned " + std::to_string(status) + " with errno " +
               std::to_string(save_error());
    }
    std::string finding = check_read_back(a, first_row, scratch_file);
    return finding.empty() ? check_memory_save(a, first_row, scratch_file) : finding;
}

}  // namespace tavbmp::fuzz

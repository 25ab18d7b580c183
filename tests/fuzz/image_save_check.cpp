// save_BMP_image_mem on arguments and pixels chosen by the input, then the
// converting reader on what it wrote; on a sample, save_BMP_image to a file.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/guarded_buffer.h"
#include "fuzz/scratch_file.h"
#include "support/last_error.h"
#include "tavbmp.h"

namespace tavbmp::fuzz {

using test::invalid_parameter;
using test::save_error;
using test::set_save_error;
using test::some_error;

namespace {

constexpr std::size_t parameter_bytes = 9;
constexpr std::size_t unset_size = 0x5A5A5A;
constexpr std::int32_t unset = -7;

std::int32_t pixel_bytes(std::int32_t layout) {
    switch (layout) {
        case BMP_LAYOUT_GRAY: return 1;
        case BMP_LAYOUT_BGR:
        case BMP_LAYOUT_RGB: return 3;
        case BMP_LAYOUT_BGRA:
        case BMP_LAYOUT_RGBA: return 4;
        default: return 0;
    }
}

// The arguments an input asks for:
//   byte 0: bits 0-3 the layout (0-14: GRAY, BGR, RGB, BGRA, RGBA in turn;
//           15: byte 1 as a signed layout), bits 4-5 the stride (0: 0, tight
//           rows; 1: the row and `extra` bytes more; 2: that, negative, rows
//           walking upward; 3: rows overlapping by 1 + `extra` bytes, upward
//           when bit 6 is set);
//   bytes 2-3: the width, up to 1023 (byte 3 bit 7: negative), byte 3 bits
//           2-5 `extra`, bit 6 a negative height;
//   byte 4: the height (bit 7: four rows a step, for images past the
//           savers' batches of rows);
//   bytes 5-8: dots per inch.
// Sizes stay small so that every input is quick; signs, strides and
// resolutions range freely.
struct image_save_arguments {
    std::int32_t layout, width, height, dpi, stride;

    static image_save_arguments from(const std::uint8_t* p) {
        image_save_arguments a{};
        const int choice = p[0] & 0x0F;
        a.layout = choice < 15 ? choice % 5 + 1 : static_cast<std::int8_t>(p[1]);
        a.width = p[2] | (p[3] & 0x03) << 8;
        if (p[3] & 0x80) {
            a.width = -a.width - 1;
        }
        a.height = (p[4] & 0x80) != 0 ? (p[4] & 0x7F) * 4 : p[4] % 48;
        if (p[3] & 0x40) {
            a.height = -a.height - 1;
        }
        a.dpi = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[5]) | static_cast<std::uint32_t>(p[6]) << 8 |
            static_cast<std::uint32_t>(p[7]) << 16 | static_cast<std::uint32_t>(p[8]) << 24);
        const std::int32_t extra = p[3] >> 2 & 0x0F;
        const std::int32_t row = a.row_bytes();
        switch (p[0] >> 4 & 0x03) {
            case 0: a.stride = 0; break;
            case 1: a.stride = row + extra; break;
            case 2: a.stride = -(row + extra); break;
            default:
                a.stride = std::max(1, row - 1 - extra);
                if (p[0] & 0x40) {
                    a.stride = -a.stride;
                }
                break;
        }
        return a;
    }

    std::int32_t row_bytes() const { return width > 0 ? width * pixel_bytes(layout) : 0; }
    // The step from one row to the next in the caller's buffer.
    std::int32_t row_step() const { return stride != 0 ? stride : row_bytes(); }

    bool valid() const {
        const std::int64_t pixels_per_metre = std::int64_t{dpi} * 10000 / 254;
        return pixel_bytes(layout) != 0 && width >= 0 && height >= 0 &&
               pixels_per_metre >= INT32_MIN && pixels_per_metre <= INT32_MAX;
    }
};

// The caller's pixels: exactly the bytes the arguments allow the saver to
// read, in a block of their own, so that reading one more is caught.
struct source_pixels {
    std::unique_ptr<std::uint8_t[]> block;
    const std::uint8_t* first_row = nullptr;

    source_pixels(const image_save_arguments& a, const std::uint8_t* supplied,
                  std::size_t supplied_bytes) {
        const auto step = static_cast<std::size_t>(a.row_step() < 0 ? -a.row_step() : a.row_step());
        const auto row = static_cast<std::size_t>(a.row_bytes());
        const std::size_t total =
            a.height > 0 && row > 0 ? step * static_cast<std::size_t>(a.height - 1) + row : 0;
        block.reset(new std::uint8_t[total]);
        // The supplied bytes over and over, copied in doubling blocks.
        const std::uint8_t filler[] = {31};
        const std::uint8_t* pattern = supplied_bytes > 0 ? supplied : filler;
        std::size_t filled = std::min(total, supplied_bytes > 0 ? supplied_bytes : 1);
        std::copy_n(pattern, filled, block.get());
        while (filled < total) {
            const std::size_t copied = std::min(filled, total - filled);
            std::copy_n(block.get(), copied, block.get() + filled);
            filled += copied;
        }
        first_row = a.row_step() < 0 && a.height > 0
                        ? block.get() + step * static_cast<std::size_t>(a.height - 1)
                        : block.get();
    }

    const std::uint8_t* row(const image_save_arguments& a, std::int32_t y) const {
        return first_row + static_cast<std::ptrdiff_t>(y) * a.row_step();
    }
};

// One save_BMP_image_mem call: its status and count, whether it kept the
// last-error code, and `out`, `room` bytes between guards. The call is told
// `capacity`, more than the room only for calls that must write nothing; a
// capacity of 0 goes with a null `out`.
struct memory_save {
    bmp_status status = unset;
    std::size_t size = unset_size;
    guarded_buffer out{0, true};
    bool kept_last_error = false;

    std::string described(std::size_t capacity) const {
        return "save_BMP_image_mem with capacity " + std::to_string(capacity) + " returned " +
               std::to_string(status) + " and size " + std::to_string(size);
    }
};

memory_save save_to_memory(const image_save_arguments& a, const source_pixels& pixels,
                           std::size_t room, std::size_t capacity) {
    memory_save m;
    m.out = guarded_buffer(room, true);
    set_save_error(some_error);
    m.status = save_BMP_image_mem(capacity > 0 ? m.out.data() : nullptr, capacity, &m.size,
                                  pixels.first_row, a.width, a.height, a.dpi, a.layout, a.stride);
    m.kept_last_error = save_error() == some_error;
    return m;
}

std::string arguments_text(const image_save_arguments& a) {
    return " (layout " + std::to_string(a.layout) + ", " + std::to_string(a.width) + " x " +
           std::to_string(a.height) + ", stride " + std::to_string(a.stride) + ", " +
           std::to_string(a.dpi) + " dpi)";
}

// What the saver refuses, it refuses without writing or counting, and the
// file form without touching the file, with the invalid-parameter code.
std::string check_refused(const image_save_arguments& a, const source_pixels& pixels,
                          const check_options& options, bool compares_files) {
    const memory_save refused = save_to_memory(a, pixels, 0, guarded_buffer::guard_bytes);
    if (refused.status != -1 || refused.size != unset_size || !refused.out.untouched()) {
        return "refused " + refused.described(guarded_buffer::guard_bytes) + arguments_text(a);
    }
    if (!refused.kept_last_error) {
        return "refused save_BMP_image_mem changed the last-error code";
    }
    static const std::uint8_t original[] = {'k', 'e', 'e', 'p'};
    if (!compares_files || !write_scratch_file(options.scratch_file, original, sizeof original)) {
        return "";
    }
    set_save_error(0);
    const bmp_status status = save_BMP_image(options.scratch_file.c_str(), pixels.first_row,
                                             a.width, a.height, a.dpi, a.layout, a.stride);
    if (status != -1 || save_error() != invalid_parameter) {
        return "refused save_BMP_image returned " + std::to_string(status) + " with errno " +
               std::to_string(save_error()) + arguments_text(a);
    }
    std::vector<std::uint8_t> content;
    if (!read_scratch_file(options.scratch_file, content) || content.size() != sizeof original ||
        std::memcmp(content.data(), original, sizeof original) != 0) {
        return "refused save_BMP_image touched the file";
    }
    return "";
}

// The size query counts the bytes, one byte short writes nothing, and the
// count fits exactly.
std::string save_whole(const image_save_arguments& a, const source_pixels& pixels,
                       memory_save& whole) {
    const memory_save asking = save_to_memory(a, pixels, 0, 0);
    if (!asking.kept_last_error) {
        return "save_BMP_image_mem changed the last-error code";
    }
    if (asking.status != BMP_ERR_CAPACITY || asking.size == unset_size || asking.size == 0) {
        return asking.described(0) + arguments_text(a);
    }
    const std::size_t bytes = asking.size;
    const memory_save short_by_one = save_to_memory(a, pixels, 0, bytes - 1);
    whole = save_to_memory(a, pixels, bytes, bytes);
    if (!short_by_one.kept_last_error || !whole.kept_last_error) {
        return "save_BMP_image_mem changed the last-error code";
    }
    if (short_by_one.status != BMP_ERR_CAPACITY || short_by_one.size != bytes ||
        !short_by_one.out.untouched()) {
        return short_by_one.described(bytes - 1) + " after a size query of " +
               std::to_string(bytes) + (short_by_one.out.untouched() ? "" : ", writing") +
               arguments_text(a);
    }
    if (whole.status != 0 || whole.size != bytes || !whole.out.guard_untouched()) {
        return whole.described(bytes) + " after a size query of " + std::to_string(bytes) +
               (whole.out.guard_untouched() ? "" : ", writing past the capacity") +
               arguments_text(a);
    }
    return "";
}

std::uint32_t u32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// GRAY is what save_bmp writes at 8 bits, BGR at 24, RGB too once its red
// and blue are swapped back.
std::string check_as_save_bmp(const image_save_arguments& a, const source_pixels& pixels,
                              const memory_save& whole) {
    const std::int32_t depth = a.layout == BMP_LAYOUT_GRAY ? 8 : 24;
    std::vector<std::uint8_t> swapped;
    const std::uint8_t* rows = pixels.first_row;
    std::int32_t stride = a.row_step();
    if (a.layout == BMP_LAYOUT_RGB) {
        const auto row = static_cast<std::size_t>(a.row_bytes());
        swapped.resize(row * static_cast<std::size_t>(a.height));
        for (std::int32_t y = 0; y < a.height; ++y) {
            const std::uint8_t* in = pixels.row(a, y);
            std::uint8_t* out = swapped.data() + row * static_cast<std::size_t>(y);
            for (std::size_t k = 0; k < row; k += 3) {
                out[k] = in[k + 2];
                out[k + 1] = in[k + 1];
                out[k + 2] = in[k];
            }
        }
        rows = swapped.data();
        stride = a.row_bytes();
    }
    std::size_t size = 0;
    save_bmp_mem(nullptr, 0, &size, rows, a.width, a.height, a.dpi, depth, stride);
    std::vector<std::uint8_t> expected(size);
    if (save_bmp_mem(expected.data(), size, &size, rows, a.width, a.height, a.dpi, depth, stride) !=
        0) {
        return "";  // the 1.1 saver's own target answers for it
    }
    if (whole.size != size || std::memcmp(whole.out.data(), expected.data(), size) != 0) {
        return "save_BMP_image_mem in layout " + std::to_string(a.layout) +
               " writes other bytes than save_bmp_mem at depth " + std::to_string(depth) +
               arguments_text(a);
    }
    return "";
}

// BGRA and RGBA: a 108-byte header with bit fields for blue, green, red and
// alpha in that byte order, then the rows bottom-up, four bytes a pixel.
std::string check_32_bit_file(const image_save_arguments& a, const source_pixels& pixels,
                              const memory_save& whole) {
    const std::uint8_t* file = whole.out.data();
    const std::size_t pixel_count =
        static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    const auto pixels_per_metre = static_cast<std::uint32_t>(std::int64_t{a.dpi} * 10000 / 254);
    const bool header_right =
        whole.size == 122 + 4 * pixel_count && file[0] == 'B' && file[1] == 'M' &&
        u32(file + 2) == whole.size && u32(file + 10) == 122 && u32(file + 14) == 108 &&
        u32(file + 18) == static_cast<std::uint32_t>(a.width) &&
        u32(file + 22) == static_cast<std::uint32_t>(a.height) && (file[26] | file[27] << 8) == 1 &&
        (file[28] | file[29] << 8) == 32 && u32(file + 30) == 3 &&
        u32(file + 38) == pixels_per_metre && u32(file + 42) == pixels_per_metre &&
        u32(file + 54) == 0x00FF0000 && u32(file + 58) == 0x0000FF00 &&
        u32(file + 62) == 0x000000FF && u32(file + 66) == 0xFF000000 &&
        u32(file + 70) == 0x73524742;  // 'sRGB'
    if (!header_right) {
        return "save_BMP_image_mem in layout " + std::to_string(a.layout) +
               " writes another header than a 32-bit BITMAPV4HEADER with bit fields" +
               arguments_text(a);
    }
    const bool swap = a.layout == BMP_LAYOUT_RGBA;
    const auto row = static_cast<std::size_t>(4 * a.width);
    for (std::int32_t y = 0; y < a.height; ++y) {
        const std::uint8_t* in = pixels.row(a, y);
        const std::uint8_t* out = file + 122 + row * static_cast<std::size_t>(a.height - 1 - y);
        for (std::size_t k = 0; k < row; k += 4) {
            if (out[k] != in[k + (swap ? 2 : 0)] || out[k + 1] != in[k + 1] ||
                out[k + 2] != in[k + (swap ? 0 : 2)] || out[k + 3] != in[k + 3]) {
                return "save_BMP_image_mem in layout " + std::to_string(a.layout) + " stores row " +
                       std::to_string(y) + " pixel " + std::to_string(k / 4) +
                       " otherwise than blue, green, red, alpha" + arguments_text(a);
            }
        }
    }
    return "";
}

// The converting reader gives back every byte of every pixel, and the
// header query the size, depth and resolution.
std::string check_read_back(const image_save_arguments& a, const source_pixels& pixels,
                            const memory_save& whole) {
    bmp_info info{unset, unset, unset, unset, unset};
    const bmp_status header_status = read_BMP_image_header_mem(whole.out.data(), whole.size, &info);
    const auto resolution = static_cast<std::int32_t>(
        static_cast<std::int64_t>(std::int64_t{a.dpi} * 10000 / 254) * 254 / 10000);
    const std::int32_t depth = 8 * pixel_bytes(a.layout);
    if (header_status != 0 || info.width != a.width || info.height != a.height ||
        info.bits_per_pixel != depth || info.resolution != resolution ||
        info.height_again != a.height) {
        return "read_BMP_image_header_mem of a saved file returned " +
               std::to_string(header_status) + " with another record" + arguments_text(a);
    }
    const auto row = static_cast<std::size_t>(a.row_bytes());
    const std::size_t room = row * static_cast<std::size_t>(a.height);
    guarded_buffer loaded(room, true);
    std::int32_t width = unset;
    std::int32_t height = unset;
    const bmp_status status = read_BMP_image_mem(whole.out.data(), whole.size, loaded.data(), room,
                                                 &width, &height, a.layout, 0);
    if (status != 0 || width != a.width || height != a.height || !loaded.guard_untouched()) {
        return "read_BMP_image_mem of a saved file returned " + std::to_string(status) +
               " with cells " + std::to_string(width) + " x " + std::to_string(height) +
               arguments_text(a);
    }
    for (std::int32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(loaded.data() + row * static_cast<std::size_t>(y), pixels.row(a, y), row) !=
            0) {
            return "read_BMP_image_mem of a saved file gives another row " + std::to_string(y) +
                   arguments_text(a);
        }
    }
    return "";
}

// save_BMP_image writes the bytes of the memory form and clears the last-error code.
std::string check_file_save(const image_save_arguments& a, const source_pixels& pixels,
                            const memory_save& whole, const std::string& path) {
    set_save_error(some_error);
    const bmp_status status = save_BMP_image(path.c_str(), pixels.first_row, a.width, a.height,
                                             a.dpi, a.layout, a.stride);
    if (status != 0 || save_error() != 0) {
        return "save_BMP_image returned " + std::to_string(status) + " with errno " +
               std::to_string(save_error()) + arguments_text(a);
    }
    std::vector<std::uint8_t> file;
    if (!read_scratch_file(path, file)) {
        return "";
    }
    if (file.size() != whole.size || std::memcmp(file.data(), whole.out.data(), file.size()) != 0) {
        return "save_BMP_image writes other bytes than save_BMP_image_mem" + arguments_text(a);
    }
    return "";
}

}  // namespace

std::string check_image_save(const std::uint8_t* data, std::size_t size,
                             const check_options& options) {
    if (size < parameter_bytes) {
        return "";
    }
    const image_save_arguments a = image_save_arguments::from(data);
    const source_pixels pixels(a, data + parameter_bytes, size - parameter_bytes);
    const bool compares_files = options.compares_files(data, size);
    if (!a.valid()) {
        return check_refused(a, pixels, options, compares_files);
    }
    memory_save whole;
    std::string finding = save_whole(a, pixels, whole);
    if (finding.empty()) {
        finding = a.layout == BMP_LAYOUT_BGRA || a.layout == BMP_LAYOUT_RGBA
                      ? check_32_bit_file(a, pixels, whole)
                      : check_as_save_bmp(a, pixels, whole);
    }
    if (finding.empty()) {
        finding = check_read_back(a, pixels, whole);
    }
    if (finding.empty() && compares_files) {
        finding = check_file_save(a, pixels, whole, options.scratch_file);
    }
    return finding;
}

}  // namespace tavbmp::fuzz

/*
 * Calls the reader's image and header functions and records their effects. Each wrapper starts
 * capturing standard output, plants a known last-error code, makes the call, compares the code and
 * only then ends the capture. read_image_with and image_file choose between the file and memory
 * forms, so one test body can cover both. The conversions at the end give the expected bytes of a
 * layout and strip what lies between rows, so that buffers can be compared directly.
 */
#include "support/image_calls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/last_error.h"

namespace tavbmp::test {

namespace {

// The code a reader must leave as it found it.
constexpr last_error_code caller_error = some_error;

// Without a buffer, only the guard bytes (a capacity may claim terabytes).
image_call prepared_call(const image_request& request) {
    image_call call;
    call.buffer = untouched_buffer(request.null_pixels ? 0 : request.capacity);
    return call;
}

// The request's capacity still goes to the reader beside a null pointer, so a call can claim room
// for which there is no buffer.
std::uint8_t* pixels_of(image_call& call, const image_request& request) {
    return request.null_pixels ? nullptr : call.buffer.data();
}

}  // namespace

const char* layout_name(std::int32_t layout) {
    switch (layout) {
        case BMP_LAYOUT_GRAY: return "GRAY";
        case BMP_LAYOUT_BGR: return "BGR";
        case BMP_LAYOUT_RGB: return "RGB";
        case BMP_LAYOUT_BGRA: return "BGRA";
        case BMP_LAYOUT_RGBA: return "RGBA";
        default: return "unknown layout";
    }
}

std::size_t layout_bytes(std::int32_t layout) {
    switch (layout) {
        case BMP_LAYOUT_GRAY: return 1;
        case BMP_LAYOUT_BGR:
        case BMP_LAYOUT_RGB: return 3;
        // Covers BGRA and RGBA, and gives an unknown layout 4 as well, which matches the default
        // case of rgba_to_layout.
        default: return 4;
    }
}

image_call read_image_file(const std::string& file, const image_request& request) {
    image_call call = prepared_call(request);
    testing::internal::CaptureStdout();
    // Set after the capture starts, which may touch it, and read before it ends.
    set_save_error(caller_error);
    call.status = read_BMP_image(file.c_str(), pixels_of(call, request), request.capacity,
                                 &call.width, &call.height, request.layout, request.stride);
    call.last_error_kept = save_error() == caller_error;
    call.printed = testing::internal::GetCapturedStdout();
    return call;
}

image_call read_image_memory(const std::uint8_t* data, std::size_t size,
                             const image_request& request) {
    image_call call = prepared_call(request);
    testing::internal::CaptureStdout();
    // Set inside the capture and compared before it ends, as in read_image_file, so that a change
    // made by the capture itself is not blamed on the reader.
    set_save_error(caller_error);
    call.status = read_BMP_image_mem(data, size, pixels_of(call, request), request.capacity,
                                     &call.width, &call.height, request.layout, request.stride);
    call.last_error_kept = save_error() == caller_error;
    call.printed = testing::internal::GetCapturedStdout();
    return call;
}

const char* name_of(image_reader reader) {
    return reader == image_reader::file ? "read_BMP_image" : "read_BMP_image_mem";
}

image_call read_image_with(image_reader reader, const scratch_dir& dir, const bytes& content,
                           const image_request& request) {
    if (reader == image_reader::file) {
        return read_image_file(dir.write("image.bmp", content), request);
    }
    const bytes data = content;
    return read_image_memory(data.data(), data.size(), request);
}

image_file::image_file(const scratch_dir& dir, const bytes& content) : content_(content) {
    // Shared by all objects in the process, so two of them given the same directory use different
    // names: image-1.bmp, then image-2.bmp.
    static int files_written = 0;
    path_ = dir.write("image-" + std::to_string(++files_written) + ".bmp", content);
}

image_call image_file::read(image_reader reader, const image_request& request) const {
    // Both forms use what the constructor stored; the file is not written again, however often it
    // is read.
    return reader == image_reader::file
               ? read_image_file(path_, request)
               : read_image_memory(content_.data(), content_.size(), request);
}

header_result describe_file(const std::string& file) {
    header_result result;
    testing::internal::CaptureStdout();
    // Keeps the order of the image calls; there is no pixel buffer to prepare here, and the cells
    // to fill are those of info.
    set_save_error(caller_error);
    result.status = read_BMP_image_header(file.c_str(), &result.info);
    result.last_error_kept = save_error() == caller_error;
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

header_result describe_memory(const std::uint8_t* data, std::size_t size) {
    header_result result;
    testing::internal::CaptureStdout();
    set_save_error(caller_error);
    result.status = read_BMP_image_header_mem(data, size, &result.info);
    result.last_error_kept = save_error() == caller_error;
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

bytes rgba_to_layout(const bytes& rgba, std::int32_t layout) {
    // Bytes after the last whole group of four are ignored.
    const std::size_t count = rgba.size() / 4;
    const std::size_t size = layout_bytes(layout);
    bytes out(count * size);
    const std::uint8_t* from = rgba.data();
    std::uint8_t* to = out.data();
    for (std::size_t i = 0; i < count; ++i, from += 4, to += size) {
        const std::uint8_t red = from[0], green = from[1], blue = from[2], alpha = from[3];
        switch (layout) {
            case BMP_LAYOUT_GRAY:
                // The weights add up to 65536, so white stays 255 and the sum fits in 32 bits;
                // adding 32768 rounds to nearest. Pure red gives (4996725 + 32768) >> 16 = 76.
                to[0] = static_cast<std::uint8_t>(
                    (19595u * red + 38470u * green + 7471u * blue + 32768u) >> 16);
                break;
            case BMP_LAYOUT_BGR: to[0] = blue, to[1] = green, to[2] = red; break;
            case BMP_LAYOUT_RGB: to[0] = red, to[1] = green, to[2] = blue; break;
            case BMP_LAYOUT_BGRA: to[0] = blue, to[1] = green, to[2] = red, to[3] = alpha; break;
            default: to[0] = red, to[1] = green, to[2] = blue, to[3] = alpha; break;
        }
    }
    return out;
}

bytes pixel_bytes_of(const bytes& buffer, std::int32_t width, std::int32_t height,
                     std::int32_t layout, std::int32_t stride) {
    const std::size_t row = static_cast<std::size_t>(width) * layout_bytes(layout);
    // Two BGR pixels with a stride of 8 make a row of 6 bytes: row 1 is read at 8 and written at
    // 6. The stride must not be negative, as the cast would make it huge, and the buffer must hold
    // height - 1 steps plus one row.
    const std::size_t step = stride == 0 ? row : static_cast<std::size_t>(stride);
    bytes out(row * static_cast<std::size_t>(height));
    // A zero width skips the copy, since an empty vector's data may be null, which memcpy does not
    // accept.
    for (std::size_t r = 0; r < static_cast<std::size_t>(height) && row > 0; ++r) {
        std::memcpy(out.data() + r * row, buffer.data() + r * step, row);
    }
    return out;
}

}  // namespace tavbmp::test

/*
 * Makes each reader call inside a capture of stdout and gathers what it left in a result that
 * starts from sentinel values, so a cell or byte the reader leaves alone still shows its sentinel.
 * The calls on memory also plant a last-error code just before the reader runs and compare it just
 * after. load_with picks the file or the memory path, so one test body can drive both. Google Test
 * allows one capture of stdout at a time, so a caller must not hold its own open around these
 * calls.
 */
#include "support/reader_calls.h"

#include <gtest/gtest.h>

#include "support/last_error.h"

namespace tavbmp::test {

namespace {

// The code a reader of memory must leave as it found it.
constexpr last_error_code caller_error = some_error;

// The reader is told `capacity` only, so a write past it lands in the guard bytes and shows. With
// a capacity of 0 the vector still holds the 16 guard bytes.
load_result prepared_load(std::size_t capacity) {
    load_result result;
    result.buffer = untouched_buffer(capacity);
    return result;
}

std::uint8_t* pixels_of(load_result& result, bool null_pixels) {
    return null_pixels ? nullptr : result.buffer.data();
}

}  // namespace

header_result query_file(const std::string& file) {
    header_result result;
    testing::internal::CaptureStdout();
    result.status = read_BMP_header(file.c_str(), &result.info);
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

header_result query_memory(const std::uint8_t* data, std::size_t size) {
    header_result result;
    testing::internal::CaptureStdout();
    // Set after the capture starts, which may touch it, and read before it ends.
    set_save_error(caller_error);
    result.status = read_BMP_header_mem(data, size, &result.info);
    result.last_error_kept = save_error() == caller_error;
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

// No code is planted for a file, so last_error_kept stays at its default, true, and says nothing
// here.
load_result load_bounded(const std::string& file, std::size_t capacity, bool null_pixels) {
    load_result result = prepared_load(capacity);
    testing::internal::CaptureStdout();
    result.status = read_BMP_file_bounded(file.c_str(), pixels_of(result, null_pixels), capacity,
                                          &result.width, &result.height);
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

load_result load_memory(const std::uint8_t* data, std::size_t size, std::size_t capacity,
                        bool null_pixels) {
    load_result result = prepared_load(capacity);
    testing::internal::CaptureStdout();
    set_save_error(caller_error);
    result.status = read_BMP_file_mem(data, size, pixels_of(result, null_pixels), capacity,
                                      &result.width, &result.height);
    result.last_error_kept = save_error() == caller_error;
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

const char* name_of(bounded_reader reader) {
    return reader == bounded_reader::file ? "read_BMP_file_bounded" : "read_BMP_file_mem";
}

load_result load_with(bounded_reader reader, const scratch_dir& dir, const bytes& content,
                      std::size_t capacity, bool null_pixels) {
    if (reader == bounded_reader::file) {
        return load_bounded(dir.write("load.bmp", content), capacity, null_pixels);
    }
    // A copy of exactly its size, so that a read past the end is caught.
    const bytes data = content;
    return load_memory(data.data(), data.size(), capacity, null_pixels);
}

}  // namespace tavbmp::test

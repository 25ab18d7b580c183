// The JavaScript side of the calls: reading their arguments and making their
// results. The JavaScript layer (index.js) has checked every argument and
// says what was wrong; these checks only keep a call made some other way
// from reading what it must not. Each function that fails leaves a
// JavaScript exception pending and returns false or null.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bmp_source.h"
#include "encoding.h"
#include "output_store.h"

namespace tavbmp_node {

struct byte_view {
    const std::uint8_t* data;
    std::size_t size;
};

// The bytes of a TypedArray (a Buffer), a DataView or an ArrayBuffer.
bool read_bytes(napi_env env, napi_value value, byte_view* bytes);

bool read_int32(napi_env env, napi_value value, std::int32_t* number);
bool read_double(napi_env env, napi_value value, double* number);

struct free_block {
    void operator()(void* block) const noexcept { std::free(block); }
};
using path_block = std::unique_ptr<path_char[], free_block>;

// A file name from a JavaScript string, in the form the system takes.
path_block read_path(napi_env env, napi_value value);

// The image_rows of the arguments pixels, width, height, layout, stride,
// dpi, sixteenBit, palette, bitsPerPixel and compression (file_format),
// checked against the bytes the saver reads: (height - 1) * stride + a row's
// pixels, and whole palette entries (palette is null but for
// BMP_LAYOUT_INDEX).
constexpr std::size_t image_row_arguments = 10;
bool read_image_rows(napi_env env, const napi_value* arguments, image_rows* image);

// A synchronous call's store: a Buffer made on the JavaScript thread.
class buffer_store final : public output_store {
public:
    explicit buffer_store(napi_env env) noexcept : env_(env) {}
    std::uint8_t* reserve(std::size_t bytes) noexcept override;
    // The Buffer last reserved, or null.
    napi_value buffer() const noexcept { return buffer_; }

private:
    napi_env env_;
    napi_value buffer_ = nullptr;
};

// The Buffer of a call done on the thread pool: its heap block itself, or a
// copy where the runtime refuses outside memory.
napi_value buffer_of(napi_env env, heap_store& store, std::size_t byte_count);

// An empty Buffer, for results with no bytes.
napi_value empty_buffer(napi_env env);

}  // namespace tavbmp_node

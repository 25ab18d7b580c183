// The arguments of the exported functions, read the same way by their
// synchronous and asynchronous forms.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bmp_source.h"
#include "encoding.h"
#include "js_values.h"

namespace tavbmp_node {

// The call's `count` arguments; false with a TypeError pending when fewer came.
bool get_arguments(napi_env env, napi_callback_info info, napi_value* arguments, std::size_t count);

// A file name (a string) or a file's bytes, as the call's source. A
// synchronous call reads the caller's bytes where they are; with `copy`, the
// bytes are copied into memory the call owns, which no JavaScript can
// detach, transfer or free while the thread pool reads it.
class source_argument {
public:
    bool read(napi_env env, napi_value value, bool copy);
    const bmp_source& source() const noexcept { return source_; }

private:
    bmp_source source_{nullptr, 0, nullptr};
    path_block path_;
    std::unique_ptr<std::uint8_t[], free_block> copy_;
};

// The pixels, their description and the file's format (the
// image_row_arguments from `arguments`), the pixels and the palette copied
// with `copy` as above: the rows the saver reads and no more.
class rows_argument {
public:
    bool read(napi_env env, const napi_value* arguments, bool copy);
    const image_rows& rows() const noexcept { return rows_; }

private:
    image_rows rows_{};
    std::unique_ptr<std::uint8_t[], free_block> copy_;
    std::unique_ptr<std::uint8_t[], free_block> palette_copy_;
};

// A copy of `size` bytes in a block of the C heap; null with an
// ERR_MEMORY_ALLOCATION_FAILED error pending when it cannot be had.
std::unique_ptr<std::uint8_t[], free_block> copy_bytes(napi_env env, const std::uint8_t* bytes,
                                                       std::size_t size);

}  // namespace tavbmp_node

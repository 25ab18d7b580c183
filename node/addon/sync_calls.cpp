// The synchronous forms: the library's calls on the JavaScript thread, over
// the caller's bytes where they lie, into Buffers made for the result.
#include "call_arguments.h"
#include "call_status.h"
#include "calls.h"
#include "decoding.h"
#include "encoding.h"
#include "js_values.h"
#include "records.h"

namespace tavbmp_node {
namespace {

// The pixels' Buffer when the reader placed any (all of them, or those before
// a file's end), else none.
napi_value placed_pixels(napi_env env, const decoded_image& decoded, const buffer_store& store) {
    // BMP_ERR_READ passes because a file cut short still leaves usable rows; for other errors the
    // null makes decode_record leave out data and palette.
    if (decoded.status != BMP_OK && decoded.status != BMP_ERR_READ) {
        return nullptr;
    }
    // The store reserves only sizes above 0, so with no bytes there is no Buffer of its own to
    // give. An empty one is made instead, since null would mean that no pixels were placed.
    return decoded.byte_count > 0 ? store.buffer() : empty_buffer(env);
}

}  // namespace

napi_value decode_sync(napi_env env, napi_callback_info info) {
    napi_value arguments[3];
    source_argument source;
    std::int32_t layout = 0;
    double max_pixels = 0;
    // The order matters: get_arguments fills the array that the later reads take their values
    // from, and || stops at the first failure, whose exception is then pending.
    if (!get_arguments(env, info, arguments, 3) || !source.read(env, arguments[0], false) ||
        !read_int32(env, arguments[1], &layout) || !read_double(env, arguments[2], &max_pixels)) {
        return nullptr;
    }
    buffer_store store(env);
    // The decode has to finish before placed_pixels runs, because it is the decode that reserves
    // the store's Buffer and sets the byte count and status tested there.
    const decoded_image decoded = decode_image(source.source(), layout, max_pixels, store);
    return decode_record(env, decoded, placed_pixels(env, decoded, store));
}

napi_value header_sync(napi_env env, napi_callback_info info) {
    napi_value argument = nullptr;
    source_argument source;
    if (!get_arguments(env, info, &argument, 1) || !source.read(env, argument, false)) {
        return nullptr;
    }
    // Zeroed because header_record copies these fields even when the status is an error.
    bmp_info header{};
    const bmp_status status = read_image_header(source.source(), &header);
    return header_record(env, status, header);
}

napi_value describe_sync(napi_env env, napi_callback_info info) {
    napi_value argument = nullptr;
    source_argument source;
    if (!get_arguments(env, info, &argument, 1) || !source.read(env, argument, false)) {
        return nullptr;
    }
    bmp_description description{};
    const bmp_status status = read_description(source.source(), &description);
    return description_record(env, status, description);
}

napi_value encode_sync(napi_env env, napi_callback_info info) {
    napi_value arguments[image_row_arguments];
    rows_argument rows;
    if (!get_arguments(env, info, arguments, image_row_arguments) ||
        !rows.read(env, arguments, false)) {
        return nullptr;
    }
    buffer_store store(env);
    const encoded_file encoded = encode_image(rows.rows(), store);
    // A failed encode may already have reserved a Buffer; it is withheld so that JavaScript never
    // receives an incomplete file.
    return encode_record(env, encoded.status, encoded.status == BMP_OK ? store.buffer() : nullptr);
}

napi_value write_sync(napi_env env, napi_callback_info info) {
    // The path comes first and the image arguments follow, so arguments + 1 gives rows.read the
    // same layout as in encode_sync.
    napi_value arguments[1 + image_row_arguments];
    rows_argument rows;
    if (!get_arguments(env, info, arguments, 1 + image_row_arguments) ||
        !rows.read(env, arguments + 1, false)) {
        return nullptr;
    }
    // Owns the converted name until the function returns, which keeps the pointer lent to
    // write_image valid for the whole write.
    const path_block path = read_path(env, arguments[0]);
    if (path == nullptr) {
        return nullptr;
    }
    return write_record(env, write_image(path.get(), rows.rows()));
}

}  // namespace tavbmp_node

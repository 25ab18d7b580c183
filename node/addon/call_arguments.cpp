/*
 * Turns the JavaScript arguments of a call into C++ values that the library's calls can use. Each
 * read first takes a view of the caller's memory and then, if a copy is asked for, points that
 * view at a block the argument object owns. The views are therefore good only while that object
 * lives, or, without a copy, while the caller's memory stays in place. A failed read leaves a
 * JavaScript error pending.
 */
#include "call_arguments.h"

#include <cstdlib>
#include <cstring>

namespace tavbmp_node {

bool get_arguments(napi_env env, napi_callback_info info, napi_value* arguments,
                   std::size_t count) {
    std::size_t given = count;
    // Node-API sets given to the number of arguments really passed. Extra ones are ignored.
    if (napi_get_cb_info(env, info, &given, arguments, nullptr, nullptr) != napi_ok ||
        given < count) {
        napi_throw_type_error(env, "ERR_MISSING_ARGS", "too few arguments");
        return false;
    }
    return true;
}

std::unique_ptr<std::uint8_t[], free_block> copy_bytes(napi_env env, const std::uint8_t* bytes,
                                                       std::size_t size) {
    // malloc(0) may return null, which would look like a lack of memory, so an empty input still
    // gets one byte.
    std::unique_ptr<std::uint8_t[], free_block> copy(
        static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1)));
    if (copy == nullptr) {
        napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED",
                         "no memory for a copy of the input's bytes");
        return nullptr;
    }
    // memcpy must not be given a null pointer even for 0 bytes, and an empty input may have one.
    if (size > 0) {
        std::memcpy(copy.get(), bytes, size);
    }
    return copy;
}

bool source_argument::read(napi_env env, napi_value value, bool copy) {
    napi_valuetype type = napi_undefined;
    if (napi_typeof(env, value, &type) != napi_ok) {
        return false;
    }
    if (type == napi_string) {
        path_ = read_path(env, value);
        source_ = {nullptr, 0, path_.get()};
        return path_ != nullptr;
    }
    byte_view bytes{};
    if (!read_bytes(env, value, &bytes)) {
        return false;
    }
    source_ = {bytes.data, bytes.size, nullptr};
    if (copy) {
        copy_ = copy_bytes(env, bytes.data, bytes.size);
        source_.data = copy_.get();
    }
    // read_bytes gives size 0 whenever its data is null, so null data with a size above 0 can only
    // be a failed copy.
    return source_.data != nullptr || source_.size == 0;
}

bool rows_argument::read(napi_env env, const napi_value* arguments, bool copy) {
    if (!read_image_rows(env, arguments, &rows_)) {
        return false;
    }
    if (copy) {
        // read_image_rows has checked that the caller's bytes cover this same size, so the copy
        // stays within them.
        copy_ = copy_bytes(env, rows_.pixels,
                           bmp_image_size(rows_.width, rows_.height, rows_.layout, rows_.stride));
        rows_.pixels = copy_.get();
        if (rows_.pixels == nullptr) {
            return false;
        }
        file_format& format = rows_.format;
        // Set only for BMP_LAYOUT_INDEX; for other layouts read_image_rows leaves it null and
        // there is nothing more to copy.
        if (format.palette != nullptr) {
            palette_copy_ =
                copy_bytes(env, format.palette,
                           static_cast<std::size_t>(format.palette_entries) * palette_entry_bytes);
            format.palette = palette_copy_.get();
            return format.palette != nullptr;
        }
    }
    return rows_.pixels != nullptr;
}

}  // namespace tavbmp_node

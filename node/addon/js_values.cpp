/*
 * Moves values between JavaScript and C++: bytes, numbers, file names and image rows on the way
 * in, Buffers on the way out. The readers return false or null with a JavaScript error pending,
 * and the bytes they give are views of the caller's memory, not copies. read_image_rows builds on
 * the smaller readers and checks that the pixels cover the image before a saver sees them. On the
 * way out, a finished heap block is handed to a Buffer without copying where the runtime allows
 * it, and copied where it does not.
 */
#include "js_values.h"

#include <cstring>

#include "addon_state.h"

namespace tavbmp_node {
namespace {

// Always returns false, so that a reader can throw and fail in one expression.
bool type_error(napi_env env, const char* message) {
    napi_throw_type_error(env, "ERR_INVALID_ARG_TYPE", message);
    return false;
}

// Bytes per element of a TypedArray; 0 for a kind this addon does not know.
std::size_t element_size(napi_typedarray_type type) {
    switch (type) {
        case napi_int8_array:
        case napi_uint8_array:
        case napi_uint8_clamped_array: return 1;
        case napi_int16_array:
        case napi_uint16_array: return 2;
        case napi_int32_array:
        case napi_uint32_array:
        case napi_float32_array: return 4;
        case napi_float64_array:
        case napi_bigint64_array:
        case napi_biguint64_array: return 8;
        // read_bytes refuses a kind with size 0 rather than work out a wrong byte length.
        default: return 0;
    }
}

// The finalizer of an external Buffer, run when the Buffer is no longer used. The block must come
// from the C heap, as free() ends it.
void free_external(napi_env /*env*/, void* block, void* /*hint*/) {
    std::free(block);
}

}  // namespace

bool read_bytes(napi_env env, napi_value value, byte_view* bytes) {
    bool is_kind = false;
    void* data = nullptr;
    std::size_t size = 0;
    // A Node.js Buffer is a Uint8Array, so it takes this branch.
    if (napi_is_typedarray(env, value, &is_kind) == napi_ok && is_kind) {
        napi_typedarray_type type{};
        std::size_t length = 0;
        napi_value buffer = nullptr;
        std::size_t offset = 0;
        // data already points at the view's first element, so offset must not be added to it
        // again.
        if (napi_get_typedarray_info(env, value, &type, &length, &data, &buffer, &offset) !=
                napi_ok ||
            element_size(type) == 0) {
            return type_error(env, "the bytes of a TypedArray could not be had");
        }
        // length counts elements: a Uint16Array of 10 elements has 20 bytes.
        size = length * element_size(type);
    } else if (napi_is_dataview(env, value, &is_kind) == napi_ok && is_kind) {
        napi_value buffer = nullptr;
        std::size_t offset = 0;
        if (napi_get_dataview_info(env, value, &size, &data, &buffer, &offset) != napi_ok) {
            return type_error(env, "the bytes of a DataView could not be had");
        }
    } else if (napi_is_arraybuffer(env, value, &is_kind) == napi_ok && is_kind) {
        if (napi_get_arraybuffer_info(env, value, &data, &size) != napi_ok) {
            return type_error(env, "the bytes of an ArrayBuffer could not be had");
        }
    } else {
        return type_error(env, "expected a Buffer, TypedArray, DataView or ArrayBuffer");
    }
    bytes->data = static_cast<const std::uint8_t*>(data);
    // An empty or detached buffer may give null data. Its size is then made 0, so that null never
    // comes with a size above 0; source_argument::read relies on that.
    bytes->size = data != nullptr ? size : 0;
    return true;
}

// Only a value that is not a number fails. Node-API keeps the low 32 bits of a larger one, so
// 4294967297 reads as 1; the JavaScript layer has to check ranges beforehand.
bool read_int32(napi_env env, napi_value value, std::int32_t* number) {
    return napi_get_value_int32(env, value, number) == napi_ok ||
           type_error(env, "expected a number");
}

bool read_double(napi_env env, napi_value value, double* number) {
    return napi_get_value_double(env, value, number) == napi_ok ||
           type_error(env, "expected a number");
}

path_block read_path(napi_env env, napi_value value) {
#if defined(_WIN32)
    // The cast to char16_t* below needs both types to have the same size.
    static_assert(sizeof(char16_t) == sizeof(wchar_t));
    std::size_t length = 0;
    // With a null buffer the call only reports the length, in UTF-16 units and without the
    // terminating null.
    if (napi_get_value_string_utf16(env, value, nullptr, 0, &length) != napi_ok) {
        type_error(env, "expected a file name");
        return nullptr;
    }
    // One more unit for the terminator: "a.bmp" has length 5 and takes 6 units, 12 bytes.
    path_block path(static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t))));
    if (path != nullptr) {
        napi_get_value_string_utf16(env, value, reinterpret_cast<char16_t*>(path.get()), length + 1,
                                    &length);
    }
#else
    std::size_t length = 0;
    // Here the length counts UTF-8 bytes, not characters, so a name with accented letters is
    // longer than it looks.
    if (napi_get_value_string_utf8(env, value, nullptr, 0, &length) != napi_ok) {
        type_error(env, "expected a file name");
        return nullptr;
    }
    path_block path(static_cast<char*>(std::malloc(length + 1)));
    if (path != nullptr) {
        napi_get_value_string_utf8(env, value, path.get(), length + 1, &length);
    }
#endif
    // Only a failed malloc gets here with null; a value that is not a string returned above with
    // its own error, so two errors are never thrown.
    if (path == nullptr) {
        napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "no memory for a file name");
    }
    return path;
}

namespace {

constexpr std::size_t most_palette_entries = 256;

// The palette of an image in BMP_LAYOUT_INDEX: whole entries of 4 bytes, no
// more than a file holds.
bool read_palette(napi_env env, napi_value value, file_format* format) {
    byte_view entries{};
    if (!read_bytes(env, value, &entries)) {
        return false;
    }
    // 10 bytes fail the first test and 1028 the second; 1024 bytes, 256 entries, is the largest
    // palette accepted.
    if (entries.size % palette_entry_bytes != 0 ||
        entries.size > most_palette_entries * palette_entry_bytes) {
        napi_throw_range_error(env, "ERR_OUT_OF_RANGE",
                               "a palette is whole entries of 4 bytes, 256 at most");
        return false;
    }
    // Still the caller's memory; rows_argument::read replaces it with a copy for the asynchronous
    // calls.
    format->palette = entries.data;
    format->palette_entries = static_cast<std::int32_t>(entries.size / palette_entry_bytes);
    return true;
}

}  // namespace

bool read_image_rows(napi_env env, const napi_value* arguments, image_rows* image) {
    byte_view pixels{};
    file_format& format = image->format;
    // Cleared first, so that the palette stays null for layouts that have none;
    // rows_argument::read tests for that.
    format = file_format{0, nullptr, 0, 0, BMP_COMPRESSION_NONE};
    // Argument 7, the palette, is left out here because it is null for other layouts and
    // read_bytes would throw on it.
    if (!read_bytes(env, arguments[0], &pixels) || !read_int32(env, arguments[1], &image->width) ||
        !read_int32(env, arguments[2], &image->height) ||
        !read_int32(env, arguments[3], &image->layout) ||
        !read_int32(env, arguments[4], &image->stride) ||
        !read_int32(env, arguments[5], &image->dots_per_inch) ||
        !read_int32(env, arguments[6], &format.sixteen_bit) ||
        !read_int32(env, arguments[8], &format.bits_per_pixel) ||
        !read_int32(env, arguments[9], &format.compression)) {
        return false;
    }
    // Comes after the numbers, since the layout decides whether there is a palette to read.
    if (image->layout == BMP_LAYOUT_INDEX && !read_palette(env, arguments[7], &format)) {
        return false;
    }
    const std::size_t needed =
        bmp_image_size(image->width, image->height, image->layout, image->stride);
    // 0 means a size with no pixels or one too large to hold. It needs its own test, because 0 is
    // never greater than pixels.size.
    if (needed == 0 || needed > pixels.size) {
        napi_throw_range_error(env, "ERR_OUT_OF_RANGE",
                               "the pixels do not cover width, height, layout and stride");
        return false;
    }
    image->pixels = pixels.data;
    return true;
}

// The memory belongs to the Buffer whose handle is kept in buffer_, so this store works only on
// the JavaScript thread.
std::uint8_t* buffer_store::reserve(std::size_t bytes) noexcept {
    void* data = nullptr;
    buffer_ = nullptr;
    if (napi_create_buffer(env_, bytes, &data, &buffer_) != napi_ok) {
        // Past the largest Buffer, or no memory: said as no_memory, not thrown.
        napi_value ignored = nullptr;
        // A pending exception would make later Node-API calls fail and would reach the caller in
        // place of the no_memory status.
        napi_get_and_clear_last_exception(env_, &ignored);
        buffer_ = nullptr;
        return nullptr;
    }
    return static_cast<std::uint8_t*>(data);
}

napi_value buffer_of(napi_env env, heap_store& store, std::size_t byte_count) {
    // Covers a result without pixels, for which nothing was reserved.
    if (byte_count == 0 || store.block() == nullptr) {
        return empty_buffer(env);
    }
    napi_value buffer = nullptr;
    addon_state* state = state_of(env);
    // The flag is kept in the environment's state, so a runtime that has refused external buffers
    // once is not asked again.
    if (state != nullptr && state->external_buffers_allowed) {
        const napi_status status = napi_create_external_buffer(env, byte_count, store.block(),
                                                               free_external, nullptr, &buffer);
        if (status == napi_ok) {
            // The Buffer now frees the block through free_external. The store must let go of it,
            // and only after success, or the block would be freed twice or not at all.
            store.release();
            return buffer;
        }
        // Cleared so that the copy below can still be made.
        napi_value ignored = nullptr;
        napi_get_and_clear_last_exception(env, &ignored);
        // Only this status is lasting; after another failure the next call tries an external
        // buffer again.
        if (status == napi_no_external_buffers_allowed) {
            state->external_buffers_allowed = false;
        }
    }
    void* copy = nullptr;
    // The Buffer gets its own memory, and the store keeps its block.
    return napi_create_buffer_copy(env, byte_count, store.block(), &copy, &buffer) == napi_ok
               ? buffer
               : nullptr;
}

napi_value empty_buffer(napi_env env) {
    napi_value buffer = nullptr;
    void* data = nullptr;
    return napi_create_buffer(env, 0, &data, &buffer) == napi_ok ? buffer : nullptr;
}

}  // namespace tavbmp_node

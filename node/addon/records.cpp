/*
 * Turns the library's results into plain JavaScript objects. Each builder makes an empty object
 * and fills it through a chain of && over small setters, so the first Node-API call that fails
 * stops the chain and the half-filled object is dropped for null. A library status that reports an
 * error is no such failure: it is stored in the record like any other number. The object is tested
 * for null at the head of each chain, before a setter can use it.
 */
#include "records.h"

#include <algorithm>
#include <cstdint>

#include "js_values.h"

namespace tavbmp_node {
namespace {

// A null value counts as a failure of whatever made it, so a maker's result can be passed in
// unchecked, as set_palette does with empty_buffer.
bool set(napi_env env, napi_value object, const char* name, napi_value value) {
    return value != nullptr && napi_set_named_property(env, object, name, value) == napi_ok;
}

bool set_int32(napi_env env, napi_value object, const char* name, std::int32_t number) {
    napi_value value = nullptr;
    return napi_create_int32(env, number, &value) == napi_ok && set(env, object, name, value);
}

// Kept apart from set_int32 so that values above INT32_MAX stay positive in JavaScript.
bool set_uint32(napi_env env, napi_value object, const char* name, std::uint32_t number) {
    napi_value value = nullptr;
    return napi_create_uint32(env, number, &value) == napi_ok && set(env, object, name, value);
}

bool set_bool(napi_env env, napi_value object, const char* name, bool flag) {
    napi_value value = nullptr;
    return napi_get_boolean(env, flag, &value) == napi_ok && set(env, object, name, value);
}

napi_value new_object(napi_env env) {
    napi_value object = nullptr;
    return napi_create_object(env, &object) == napi_ok ? object : nullptr;
}

// The header's fields as the records give them: a positive height, with the
// row order apart.
bool set_header(napi_env env, napi_value record, const bmp_info& info) {
    // A negative height marks rows stored from the top down: -480 gives true, 480 false. INT32_MIN
    // has no positive counterpart in 32 bits, so it is not taken as a row order. The height itself
    // is left to the callers, which get it from different places.
    const bool top_down = info.height < 0 && info.height != INT32_MIN;
    return set_int32(env, record, "bitsPerPixel", info.bits_per_pixel) &&
           set_int32(env, record, "dpi", info.resolution) &&
           set_bool(env, record, "topDown", top_down);
}

// The entries the file supplies, as stored: a copy the record owns.
bool set_palette(napi_env env, napi_value record, const bmp_description& description) {
    // The limit comes from the array itself, so the clamp keeps the copy below inside it whatever
    // count the description holds. With 4-byte entries a count of 3 copies 12 bytes, -1 copies
    // none, and a count past the end copies the whole array.
    constexpr std::int32_t most_entries =
        sizeof description.palette / sizeof description.palette[0];
    const std::int32_t entries = std::clamp(description.palette_entries, 0, most_entries);
    const std::size_t bytes = static_cast<std::size_t>(entries) * sizeof description.palette[0];
    // An image without a palette still gets a Buffer, of length 0, so the property has one type in
    // every record that carries it.
    if (bytes == 0) {
        return set(env, record, "palette", empty_buffer(env));
    }
    napi_value palette = nullptr;
    void* copy = nullptr;
    return napi_create_buffer_copy(env, bytes, description.palette, &copy, &palette) == napi_ok &&
           set(env, record, "palette", palette);
}

}  // namespace

// Null data is not an error here, as it would be in set: it means no pixels to give, and the
// record then has its status, size and header fields but neither data nor palette. With data, the
// palette is added only if the decode also filled the description.
napi_value decode_record(napi_env env, const decoded_image& decoded, napi_value data) {
    napi_value record = new_object(env);
    const bool filled =
        record != nullptr && set_int32(env, record, "status", decoded.status) &&
        set_int32(env, record, "width", decoded.width) &&
        set_int32(env, record, "height", decoded.height) &&
        set_header(env, record, decoded.header) &&
        (data == nullptr || set(env, record, "data", data)) &&
        (data == nullptr || !decoded.described || set_palette(env, record, decoded.description));
    return filled ? record : nullptr;
}

napi_value header_record(napi_env env, bmp_status status, const bmp_info& info) {
    napi_value record = new_object(env);
    // The same test as in set_header, so height and topDown agree: -480 becomes 480 with topDown
    // true. Negating INT32_MIN would overflow, so it passes through unchanged with topDown false.
    const std::int32_t height =
        info.height < 0 && info.height != INT32_MIN ? -info.height : info.height;
    const bool filled = record != nullptr && set_int32(env, record, "status", status) &&
                        set_int32(env, record, "width", info.width) &&
                        set_int32(env, record, "height", height) && set_header(env, record, info);
    return filled ? record : nullptr;
}

napi_value description_record(napi_env env, bmp_status status, const bmp_description& description) {
    napi_value record = new_object(env);
    if (record == nullptr || !set_int32(env, record, "status", status)) {
        return nullptr;
    }
    // After a failed read the record holds the status alone, and none of the description's fields
    // are looked at.
    if (status != BMP_OK) {
        return record;
    }
    napi_value masks = nullptr;
    if (napi_create_array_with_length(env, 4, &masks) != napi_ok) {
        return nullptr;
    }
    // Masks are made unsigned because a mask may use the top bit: 0xFF000000 would turn into
    // -16777216 as an int32. A 5-6-5 file gives 0xF800, 0x07E0, 0x001F and 0, in that order.
    for (std::uint32_t k = 0; k < 4; ++k) {
        napi_value mask = nullptr;
        if (napi_create_uint32(env, description.masks[k], &mask) != napi_ok ||
            napi_set_element(env, masks, k, mask) != napi_ok) {
            return nullptr;
        }
    }
    // The integer flags top_down and has_alpha become real booleans, any nonzero value counting as
    // true.
    const bool filled = set_int32(env, record, "width", description.width) &&
                        set_int32(env, record, "height", description.height) &&
                        set_bool(env, record, "topDown", description.top_down != 0) &&
                        set_int32(env, record, "bitsPerPixel", description.bits_per_pixel) &&
                        set_int32(env, record, "compression", description.compression) &&
                        set_int32(env, record, "infoHeaderSize", description.info_header_size) &&
                        set_int32(env, record, "xPixelsPerMetre", description.x_pixels_per_metre) &&
                        set_int32(env, record, "yPixelsPerMetre", description.y_pixels_per_metre) &&
                        set_palette(env, record, description) && set(env, record, "masks", masks) &&
                        set_bool(env, record, "hasAlpha", description.has_alpha != 0) &&
                        set_uint32(env, record, "colorSpace", description.color_space) &&
                        set_uint32(env, record, "profileOffset", description.profile_offset) &&
                        set_uint32(env, record, "profileSize", description.profile_size);
    return filled ? record : nullptr;
}

// Null data leaves the property out altogether, so a failed encode gives a record with only its
// status.
napi_value encode_record(napi_env env, bmp_status status, napi_value data) {
    napi_value record = new_object(env);
    const bool filled = record != nullptr && set_int32(env, record, "status", status) &&
                        (data == nullptr || set(env, record, "data", data));
    return filled ? record : nullptr;
}

// The system error is copied whatever the status is; the reader of the record has to look at the
// status first.
napi_value write_record(napi_env env, const written_file& written) {
    napi_value record = new_object(env);
    const bool filled = record != nullptr && set_int32(env, record, "status", written.status) &&
                        set_int32(env, record, "systemError", written.system_error);
    return filled ? record : nullptr;
}

}  // namespace tavbmp_node

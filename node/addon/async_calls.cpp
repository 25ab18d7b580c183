// The asynchronous forms: the arguments read and the caller's bytes copied on
// the JavaScript thread, the library's calls (file I/O included) on the
// thread pool, the result made back on the JavaScript thread.
#include <memory>
#include <new>
#include <utility>

#include "async_call.h"
#include "call_arguments.h"
#include "calls.h"
#include "decoding.h"
#include "encoding.h"
#include "js_values.h"
#include "records.h"

namespace tavbmp_node {
namespace {

class decode_call final : public async_call {
public:
    // The conversions stop at the first failure, which leaves its error pending. Passing true
    // makes the source copy the caller's bytes, since run() reads them after this callback has
    // returned. max_pixels_ is a double because a pixel count can pass the int32 range: 50000 x
    // 50000 is 2,500,000,000.
    bool read(napi_env env, const napi_value* arguments) {
        return source_.read(env, arguments[0], true) && read_int32(env, arguments[1], &layout_) &&
               read_double(env, arguments[2], &max_pixels_);
    }

private:
    // Runs on the thread pool, so it touches the call's own members and no napi_env. A failure is
    // kept in decoded_.status until result() can report it.
    void run() noexcept override {
        decoded_ = decode_image(source_.source(), layout_, max_pixels_, store_);
    }

    napi_value result(napi_env env) override {
        napi_value pixels = nullptr;
        // BMP_ERR_READ also carries pixels: decode_image counts that status as an image placed in
        // the store. If the headers themselves gave it, byte_count is still 0 and buffer_of makes
        // an empty Buffer. With other statuses pixels stays null.
        if (decoded_.status == BMP_OK || decoded_.status == BMP_ERR_READ) {
            pixels = buffer_of(env, store_, decoded_.byte_count);
            if (pixels == nullptr) {
                return nullptr;
            }
        }
        return decode_record(env, decoded_, pixels);
    }

    source_argument source_;
    std::int32_t layout_ = 0;
    double max_pixels_ = 0;
    // Heap memory rather than a Buffer, because a Buffer can only be made on the JavaScript
    // thread. The block waits here until result() passes it to buffer_of.
    heap_store store_;
    decoded_image decoded_;
};

class header_call final : public async_call {
public:
    bool read(napi_env env, const napi_value* arguments) {
        return source_.read(env, arguments[0], true);
    }

private:
    // Only the headers are read, so there is no store to fill: the status and header_ carry the
    // whole outcome to result().
    void run() noexcept override { status_ = read_image_header(source_.source(), &header_); }

    napi_value result(napi_env env) override { return header_record(env, status_, header_); }

    source_argument source_;
    bmp_status status_ = BMP_OK;
    bmp_info header_{};
};

class describe_call final : public async_call {
public:
    bool read(napi_env env, const napi_value* arguments) {
        return source_.read(env, arguments[0], true);
    }

private:
    // read_description fills in description_.size itself, so the zeroed member can be passed as it
    // is.
    void run() noexcept override { status_ = read_description(source_.source(), &description_); }

    napi_value result(napi_env env) override {
        return description_record(env, status_, description_);
    }

    source_argument source_;
    bmp_status status_ = BMP_OK;
    bmp_description description_{};
};

class encode_call final : public async_call {
public:
    bool read(napi_env env, const napi_value* arguments) {
        return rows_.read(env, arguments, true);
    }

private:
    void run() noexcept override { encoded_ = encode_image(rows_.rows(), store_); }

    napi_value result(napi_env env) override {
        napi_value bytes = nullptr;
        // Unlike a decode, an encode has no partial result: any status but BMP_OK leaves bytes
        // null and only the status is reported.
        if (encoded_.status == BMP_OK) {
            bytes = buffer_of(env, store_, encoded_.byte_count);
            if (bytes == nullptr) {
                return nullptr;
            }
        }
        return encode_record(env, encoded_.status, bytes);
    }

    rows_argument rows_;
    heap_store store_;
    encoded_file encoded_;
};

class write_call final : public async_call {
public:
    bool read(napi_env env, const napi_value* arguments) {
        // read_path throws its own error, so a null path ends the read with that error pending.
        // The rows start one argument later, hence arguments + 1.
        path_ = read_path(env, arguments[0]);
        return path_ != nullptr && rows_.read(env, arguments + 1, true);
    }

private:
    // write_image also fetches the system's error code here. That code belongs to the thread that
    // made the failed call, so result(), on another thread, could not ask for it.
    void run() noexcept override { written_ = write_image(path_.get(), rows_.rows()); }

    napi_value result(napi_env env) override { return write_record(env, written_); }

    path_block path_;
    rows_argument rows_;
    written_file written_;
};

// Reads the arguments into a new call and queues it.
template <typename call_type, std::size_t argument_count>
napi_value start(napi_env env, napi_callback_info info) {
    // These handles are valid only during this callback, so read() must turn them into C++ values
    // before the call is queued.
    napi_value arguments[argument_count];
    if (!get_arguments(env, info, arguments, argument_count)) {
        return nullptr;
    }
    // The nothrow form gives null instead of an exception, which must not pass through Node's C
    // interface.
    std::unique_ptr<call_type> call(new (std::nothrow) call_type());
    if (call == nullptr) {
        napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "no memory for a call");
        return nullptr;
    }
    // The error is already pending; returning destroys the call together with any copies it had
    // made.
    if (!call->read(env, arguments)) {
        return nullptr;
    }
    // The qualified name picks the base class's start, not this template. Ownership of the call
    // goes with it, so call must not be used afterwards.
    return async_call::start(env, std::move(call));
}

}  // namespace

napi_value decode_async(napi_env env, napi_callback_info info) {
    // The count must cover the highest index that read() uses: decode_call reads arguments 0 to 2,
    // so 3.
    return start<decode_call, 3>(env, info);
}

napi_value header_async(napi_env env, napi_callback_info info) {
    return start<header_call, 1>(env, info);
}

napi_value describe_async(napi_env env, napi_callback_info info) {
    return start<describe_call, 1>(env, info);
}

napi_value encode_async(napi_env env, napi_callback_info info) {
    return start<encode_call, image_row_arguments>(env, info);
}

napi_value write_async(napi_env env, napi_callback_info info) {
    // One more than encode_async takes, for the path in front of the image's arguments.
    return start<write_call, 1 + image_row_arguments>(env, info);
}

}  // namespace tavbmp_node

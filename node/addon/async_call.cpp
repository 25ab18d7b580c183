#include "async_call.h"

namespace tavbmp_node {

napi_value async_call::start(napi_env env, std::unique_ptr<async_call> call) {
    napi_value name = nullptr;
    napi_value promise = nullptr;
    if (napi_create_string_utf8(env, "tavbmp", NAPI_AUTO_LENGTH, &name) != napi_ok ||
        napi_create_promise(env, &call->deferred_, &promise) != napi_ok) {
        return nullptr;
    }
    if (napi_create_async_work(env, nullptr, name, execute, complete, call.get(), &call->work_) !=
            napi_ok ||
        napi_queue_async_work(env, call->work_) != napi_ok) {
        // The promise is left unsettled and unreachable; the exception is the result.
        if (call->work_ != nullptr) {
            napi_delete_async_work(env, call->work_);
        }
        return nullptr;
    }
    static_cast<void>(call.release());  // owned by the queued work until complete()
    return promise;
}

void async_call::execute(napi_env /*env*/, void* data) {
    static_cast<async_call*>(data)->run();
}

void async_call::complete(napi_env env, napi_status status, void* data) {
    // Whatever happens below, the call and its memory go with this scope.
    const std::unique_ptr<async_call> call(static_cast<async_call*>(data));
    napi_delete_async_work(env, call->work_);
    napi_value error = nullptr;
    if (status != napi_ok) {  // cancelled: the environment is going away
        napi_value message = nullptr;
        napi_create_string_utf8(env, "the call was cancelled", NAPI_AUTO_LENGTH, &message);
        napi_create_error(env, nullptr, message, &error);
    } else {
        napi_value value = call->result(env);
        if (value != nullptr) {
            napi_resolve_deferred(env, call->deferred_, value);
            return;
        }
        napi_get_and_clear_last_exception(env, &error);
    }
    if (error != nullptr) {
        napi_reject_deferred(env, call->deferred_, error);
    }
}

}  // namespace tavbmp_node

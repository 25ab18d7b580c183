// A call done on libuv's thread pool, whose promise settles on the
// JavaScript thread when it is done.
#pragma once

#include <node_api.h>

#include <memory>

namespace tavbmp_node {

class async_call {
public:
    async_call() = default;
    async_call(const async_call&) = delete;
    async_call& operator=(const async_call&) = delete;
    virtual ~async_call() = default;

    // Queues `call` and returns its promise; null with an exception pending
    // when it cannot be queued (the call is then dropped).
    static napi_value start(napi_env env, std::unique_ptr<async_call> call);

protected:
    // On a thread of the pool: the library's calls, nothing of JavaScript.
    virtual void run() noexcept = 0;

    // Back on the JavaScript thread: the value the promise resolves to, or
    // null with an exception pending, which rejects it.
    virtual napi_value result(napi_env env) = 0;

private:
    static void execute(napi_env env, void* data);
    static void complete(napi_env env, napi_status status, void* data);

    napi_async_work work_ = nullptr;
    napi_deferred deferred_ = nullptr;
};

}  // namespace tavbmp_node

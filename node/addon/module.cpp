// The addon's entry: loaded once per JavaScript environment (the main thread,
// each worker thread), with that environment's own state and nothing shared.
#include <node_api.h>

#include <new>

#include "addon_state.h"
#include "calls.h"
#include "tavbmp.h"

namespace tavbmp_node {
namespace {

// Finalizer handed to napi_set_instance_data: Node runs it when the environment is torn down, so
// the state lives as long as the environment that owns it.
void delete_state(napi_env /*env*/, void* data, void* /*hint*/) {
    delete static_cast<addon_state*>(data);
}

napi_value function_property(napi_env env, const char* name, napi_callback function) {
    napi_value value = nullptr;
    return napi_create_function(env, name, NAPI_AUTO_LENGTH, function, nullptr, &value) == napi_ok
               ? value
               : nullptr;
}

}  // namespace

// Null both when the lookup fails and when no state was ever set, since data starts as null; a
// caller cannot tell the two apart.
addon_state* state_of(napi_env env) noexcept {
    void* data = nullptr;
    return napi_get_instance_data(env, &data) == napi_ok ? static_cast<addon_state*>(data)
                                                         : nullptr;
}

napi_value initialize(napi_env env, napi_value exports) {
    auto* state = new (std::nothrow) addon_state();
    // Ownership passes to the environment once napi_set_instance_data succeeds, so the later
    // failure returns must not delete the state. Until then it belongs to this function, and
    // deleting null does nothing.
    if (state == nullptr || napi_set_instance_data(env, state, delete_state, nullptr) != napi_ok) {
        delete state;
        napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "tavbmp could not set up its state");
        return nullptr;
    }
    struct exported {
        const char* name;
        napi_callback function;
    };
    // Each name becomes a property of exports, so a new call reaches JavaScript only when it has a
    // row here.
    const exported functions[] = {
        {"decodeSync", decode_sync}, {"headerSync", header_sync},  {"describeSync", describe_sync},
        {"encodeSync", encode_sync}, {"writeSync", write_sync},    {"decode", decode_async},
        {"header", header_async},    {"describe", describe_async}, {"encode", encode_async},
        {"write", write_async},
    };
    for (const exported& function : functions) {
        napi_value value = function_property(env, function.name, function.function);
        if (value == nullptr ||
            napi_set_named_property(env, exports, function.name, value) != napi_ok) {
            return nullptr;
        }
    }
    // The version of the library compiled in, which the package's version repeats.
    napi_value version = nullptr;
    if (napi_create_string_utf8(env, TAVBMP_VERSION_STRING, NAPI_AUTO_LENGTH, &version) !=
            napi_ok ||
        napi_set_named_property(env, exports, "libraryVersion", version) != napi_ok) {
        return nullptr;
    }
    return exports;
}

}  // namespace tavbmp_node

// The macro supplies env and exports, and defines an entry symbol that Node looks up at each load,
// which lets every worker thread initialize its own copy.
NAPI_MODULE_INIT() {
    return tavbmp_node::initialize(env, exports);
}

// What the addon keeps for each JavaScript environment that loads it (the
// main thread and every worker thread): nothing is shared between them.
#pragma once

#include <node_api.h>

namespace tavbmp_node {

struct addon_state {
    // Results made on the thread pool become Buffers over their heap block;
    // a runtime that refuses Buffers over outside memory (a V8 sandbox)
    // says so once, and its results are copied from then on.
    bool external_buffers_allowed = true;
};

// This environment's state, set when the addon is loaded there; null if the
// environment is being torn down.
addon_state* state_of(napi_env env) noexcept;

}  // namespace tavbmp_node

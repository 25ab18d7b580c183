// The functions the addon exports to its JavaScript layer (index.js), which
// checks and converts every argument before it calls them:
//   decodeSync(source, layout, maxPixels)    source: a file name or the file's bytes
//   headerSync(source)
//   encodeSync(pixels, width, height, layout, stride, dpi)
//   writeSync(path, pixels, width, height, layout, stride, dpi)
// and decode, header, encode and write with the same arguments, which return a
// promise and do the library's work on the thread pool. Each gives a record
// (js_values.h) that the JavaScript layer turns into a result or an error.
#pragma once

#include <node_api.h>

namespace tavbmp_node {

napi_value decode_sync(napi_env env, napi_callback_info info);
napi_value header_sync(napi_env env, napi_callback_info info);
napi_value encode_sync(napi_env env, napi_callback_info info);
napi_value write_sync(napi_env env, napi_callback_info info);

napi_value decode_async(napi_env env, napi_callback_info info);
napi_value header_async(napi_env env, napi_callback_info info);
napi_value encode_async(napi_env env, napi_callback_info info);
napi_value write_async(napi_env env, napi_callback_info info);

}  // namespace tavbmp_node

// The functions the addon exports to its JavaScript layer (index.js), which
// checks and converts every argument before it calls them:
//   decodeSync(source, layout, maxPixels)    source: a file name or the file's bytes
//   headerSync(source)
//   describeSync(source)
//   encodeSync(pixels, width, height, layout, stride, dpi,
//              sixteenBit, palette, bitsPerPixel, compression)
//   writeSync(path, pixels, ...as encodeSync)
// (the last four of encodeSync: file_format, encoding.h; palette a Buffer of
// 4-byte entries for BMP_LAYOUT_INDEX, else null) and decode, header,
// describe, encode and write with the same arguments, which return a promise
// and do the library's work on the thread pool. Each gives a record
// (records.h) that the JavaScript layer turns into a result or an error.
#pragma once

#include <node_api.h>

namespace tavbmp_node {

napi_value decode_sync(napi_env env, napi_callback_info info);
napi_value header_sync(napi_env env, napi_callback_info info);
napi_value describe_sync(napi_env env, napi_callback_info info);
napi_value encode_sync(napi_env env, napi_callback_info info);
napi_value write_sync(napi_env env, napi_callback_info info);

napi_value decode_async(napi_env env, napi_callback_info info);
napi_value header_async(napi_env env, napi_callback_info info);
napi_value describe_async(napi_env env, napi_callback_info info);
napi_value encode_async(napi_env env, napi_callback_info info);
napi_value write_async(napi_env env, napi_callback_info info);

}  // namespace tavbmp_node

// The records the calls give the JavaScript layer (index.js), which turns
// them into results or errors:
//   decode    { status, data, width, height, bitsPerPixel, dpi, topDown, palette }
//   header    { status, width, height, bitsPerPixel, dpi, topDown }
//   describe  { status, and every field of bmp_description in camelCase }
//   encode    { status, data }
//   write     { status, systemError }
// A palette is a Buffer of the entries the file supplies, 4 bytes each as
// stored (blue, green, red, 0); decode gives one in BMP_LAYOUT_INDEX only.
// Each function returns null with a JavaScript exception pending when the
// record cannot be made.
#pragma once

#include <node_api.h>

#include "decoding.h"
#include "encoding.h"

namespace tavbmp_node {

napi_value decode_record(napi_env env, const decoded_image& decoded, napi_value data);
napi_value header_record(napi_env env, bmp_status status, const bmp_info& info);
napi_value description_record(napi_env env, bmp_status status, const bmp_description& description);
napi_value encode_record(napi_env env, bmp_status status, napi_value data);
napi_value write_record(napi_env env, const written_file& written);

}  // namespace tavbmp_node

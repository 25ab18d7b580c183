#!/usr/bin/env bash
# Fails unless the shared library's dynamic symbol table defines exactly the
# entry points of tavbmp.h (those for every system): no C++ runtime, no internal helper, no inline function
# that slipped out of the version script. Also checks the versioned soname.
#
# Usage: check_exports.sh LIBRARY [SONAME]
set -euo pipefail

library=$1
expected_soname=${2:-}
expected=$(printf '%s\n' read_BMP_file read_BMP_header save_bmp \
    bmp_buffer_size read_BMP_file_bounded read_BMP_header_mem read_BMP_file_mem save_bmp_mem \
    read_BMP_image read_BMP_image_mem save_BMP_image save_BMP_image_mem bmp_image_size \
    read_BMP_image_header read_BMP_image_header_mem \
    read_BMP_description read_BMP_description_mem save_BMP_indexed save_BMP_indexed_mem \
    save_BMP_image16 save_BMP_image16_mem | sort)

# Defined, globally visible dynamic symbols (weak ones included), names only,
# without symbol versions; version nodes themselves (type A) are not symbols.
exported=$(nm -D --defined-only "$library" |
    awk '$2 ~ /^[B-Z]$/ && $2 != "U" {sub(/@.*/, "", $3); print $3}' | sort)
if [ "$exported" != "$expected" ]; then
    echo "FAIL: $library exports" >&2
    diff <(echo "$expected") <(echo "$exported") | grep '^[<>]' >&2
    echo "('<' missing, '>' not meant to be exported)" >&2
    exit 1
fi
if [ -n "$expected_soname" ]; then
    soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
    if [ "$soname" != "$expected_soname" ]; then
        echo "FAIL: soname is '$soname', expected '$expected_soname'" >&2
        exit 1
    fi
fi
echo "$library exports exactly: $(echo "$exported" | tr '\n' ' ')"

#!/usr/bin/env bash
# Builds and runs every test of the library. Each stage prints what it runs;
# the script stops at the first stage that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

stage() { printf '\n==== %s ====\n' "$*"; }

stage "Linux build and test suite"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# Formatting (.clang-format) and clang-tidy (.clang-tidy) of src/ and include/.
# Last, so that every test has run before a style difference stops the script.
# TAVBMP_STYLE_CHECK=0 skips it.
if [ "${TAVBMP_STYLE_CHECK:-1}" != 0 ]; then
    stage "Style: clang-format and clang-tidy on the library's sources"
    cmake/check_style.sh build-style
fi

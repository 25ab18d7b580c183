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

# Safety: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# under Valgrind and under ThreadSanitizer, then each fuzz target for
# TAVBMP_FUZZ_SECONDS (60) seconds. Any finding stops the script.
stage "AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
stage "Valgrind memcheck: every test program"
tests/run_memcheck.sh build
stage "ThreadSanitizer: the whole suite"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
stage "Fuzzing with libFuzzer (clang)"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
tests/fuzz/run_fuzzers.sh build-fuzz "${TAVBMP_FUZZ_SECONDS:-60}"

stage "Benchmark, short mode (times are reported, never asserted; results are checked)"
if [ -x build/bench/tavbmp_bench ]; then
    build/bench/tavbmp_bench --short
else
    echo "tavbmp_bench was not built: stb_image (Debian: libstb-dev) is missing"
fi

# Formatting (.clang-format) and clang-tidy (.clang-tidy) of src/ and include/.
# Last, so that every test has run before a style difference stops the script.
# TAVBMP_STYLE_CHECK=0 skips it.
if [ "${TAVBMP_STYLE_CHECK:-1}" != 0 ]; then
    stage "Style: clang-format and clang-tidy on the library's sources"
    cmake/check_style.sh build-style
fi

#!/usr/bin/env bash
# Builds and runs every test of the library. Each stage prints what it runs;
# the script stops at the first stage that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

stage() { printf '\n==== %s ====\n' "$*"; }

stage "Packages the tests need"
tests/install_dependencies.sh

stage "Linux build and test suite"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# The Python package against the library just built, with Debian's
# interpreter and packages (another python3 may come first on PATH): its
# pytest suite, which also runs examples/python and the offline pip install,
# then the Python benchmark's short mode, which checks every contender's pixels.
stage "Python package: pytest suite, examples and benchmark check against build/libtavbmp.so.1"
TAVBMP_LIBRARY="$PWD/build/libtavbmp.so.1" /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests
TAVBMP_LIBRARY="$PWD/build/libtavbmp.so.1" /usr/bin/python3 bench/python/bench_python.py --short

# The Node.js package: npm ci installs the test-only packages pinned in
# node/package-lock.json (sharp, TypeScript, the benchmark's peers) and runs
# the package's install script, which compiles the library's sources into
# the addon (cmake-js, at most two jobs); then its node:test suite, which
# compares with the C library just built and installs the packed tarball into
# a fresh project, and the benchmark's short mode, which checks every result.
stage "Node.js package: npm ci (builds the addon), node --test suite, benchmark check against build/libtavbmp.so.1"
(
    cd node
    export CMAKE_BUILD_PARALLEL_LEVEL=2 TAVBMP_LIBRARY="$PWD/../build/libtavbmp.so.1"
    npm ci --no-audit --no-fund
    npm test
    node bench/bench.mjs --short
)

# A Windows preset built and its suite run under Wine, in the build folder's
# own Wine prefix, whose server is stopped afterwards.
build_and_test_windows() {
    cmake --preset "$1"
    cmake --build --preset "$1" -j "$jobs"
    ctest --preset "$1" -j "$jobs"
    WINEPREFIX="$PWD/build-$1/wineprefix" wineserver -k 2>/dev/null || true
}

# The 32-bit Windows DLL, built with MinGW-w64 and tested under Wine. Needs
# the cross compiler and 32-bit Wine.
stage "Windows DLL, 32-bit: export table and test suite under Wine"
if ! command -v i686-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
    echo "Windows stage skipped: i686-w64-mingw32-g++-posix or wine is not installed" \
        "(Debian packages g++-mingw-w64-i686, wine, wine32:i386; tests/install_dependencies.sh installs them)."
elif ! wine --version >/dev/null 2>&1; then
    echo "Windows stage skipped: wine cannot start here (32-bit programs do not run;" \
        "tests/i386_emulation.sh sets up QEMU for them)."
else
    build_and_test_windows windows
    windows_tested=1
fi

# The 64-bit DLL, built with MinGW-w64 x86-64 and tested under 64-bit Wine,
# which runs natively on an x86-64 kernel (in its own Wine prefix).
stage "Windows DLL, 64-bit: export table and test suite under 64-bit Wine"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
    ! { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
    echo "64-bit Windows stage skipped: x86_64-w64-mingw32-g++-posix or 64-bit Wine is not installed" \
        "(Debian packages g++-mingw-w64-x86-64-posix, wine, wine64; tests/install_dependencies.sh installs them)."
else
    build_and_test_windows windows64
    windows64_tested=1
fi
# CI installs everything the stages need, so there a skip is a failure.
if [ "${TAVBMP_REQUIRE_WINDOWS:-0}" = 1 ] &&
    { [ "${windows_tested:-0}" != 1 ] || [ "${windows64_tested:-0}" != 1 ]; }; then
    echo "Both Windows stages are required here (TAVBMP_REQUIRE_WINDOWS=1) but one was skipped." >&2
    exit 1
fi

# packaging/make_release.sh twice, from two clones of the commit: the same
# bytes both times, and every artifact unpacked and used (Windows under Wine).
stage "Release artifacts: built twice from two clones, compared, unpacked and used"
if [ "${windows_tested:-0}" = 1 ] && [ "${windows64_tested:-0}" = 1 ]; then
    packaging/check_release.sh build-release
else
    echo "Release stage skipped: it needs what both Windows stages need (see above)."
fi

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

#!/usr/bin/env bash
# Fails on a formatting difference (.clang-format) or a clang-tidy warning
# (.clang-tidy) in the library's sources, src/ and include/, and in the
# shipped tools/. Prints what to change. Tests, examples and benchmarks are
# not checked.
#
# Usage: cmake/check_style.sh [BUILD_DIR]   (default build-style; only configured,
# for its compile_commands.json)
set -uo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-style}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

first_found() {
    for tool in "$@"; do
        command -v "$tool" && return 0
    done
    return 1
}
clang_format=$(first_found clang-format-14 clang-format) || {
    echo "clang-format not found (Debian package clang-format)" >&2
    exit 1
}
clang_tidy=$(first_found clang-tidy-14 clang-tidy) || {
    echo "clang-tidy not found (Debian package clang-tidy)" >&2
    exit 1
}

mapfile -t sources < <(find src include tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) | sort)
status=0

echo "-- $clang_format: ${#sources[@]} files under src/, include/ and tools/"
if ! "$clang_format" --dry-run --Werror "${sources[@]}"; then
    echo "FAIL: formatting differs; run: $clang_format -i <file>" >&2
    status=1
fi

# The compile commands of this platform's library sources, from a configure-only
# build folder, with clang when there is one (clang-tidy parses as clang does).
compiler=()
clang_cxx=$(first_found clang++-14 clang++) && compiler=("-DCMAKE_CXX_COMPILER=$clang_cxx")
clang_c=$(first_found clang-14 clang) && compiler+=("-DCMAKE_C_COMPILER=$clang_c")
mkdir -p "$build_dir"
if ! cmake -S . -B "$build_dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTAVBMP_BUILD_TESTS=OFF \
    -DTAVBMP_BUILD_EXAMPLES=OFF "${compiler[@]}" >"$build_dir/configure.log" 2>&1; then
    cat "$build_dir/configure.log" >&2
    exit 1
fi
mapfile -t units < <(sed -n 's/^ *"file": "\(.*\/\(src\|tools\)\/.*\.cpp\)",\{0,1\}$/\1/p' \
    "$build_dir/compile_commands.json" | sort -u)
# The C++ header is used only by callers: check it through a unit of its own.
header_unit=$build_dir/tavbmp_hpp_check.cpp
echo '#include "tavbmp.hpp"' >"$header_unit"

echo "-- $clang_tidy: ${#units[@]} library and tool sources, then include/tavbmp.hpp"
tidy_log=$build_dir/clang-tidy.log
{
    printf '%s\n' "${units[@]}" |
        xargs -P "$jobs" -n 4 "$clang_tidy" --quiet --warnings-as-errors='*' -p "$build_dir" &&
        "$clang_tidy" --quiet --warnings-as-errors='*' "$header_unit" -- -std=c++20 \
            -I"$PWD/include" -Wall -Wextra -Wpedantic -Wconversion -Wshadow
} >"$tidy_log" 2>&1
tidy_status=$?
# clang-tidy counts the warnings it suppressed in system headers; only findings matter.
grep -v '^[0-9]* warnings\{0,1\} generated\.$' "$tidy_log"
if [ $tidy_status -ne 0 ]; then
    echo "FAIL: clang-tidy found the problems above" >&2
    status=1
fi

[ $status -eq 0 ] && echo "style: no formatting differences, no clang-tidy warnings"
exit $status

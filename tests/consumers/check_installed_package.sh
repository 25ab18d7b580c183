#!/usr/bin/env bash
# Builds the library from SOURCE_DIR, installs it into a fresh prefix under
# WORK_DIR (or takes a tree installed otherwise), checks the installed files,
# then builds and runs the consumers: a C program compiled with pkg-config's
# flags, and the CMake project in project/ (find_package) with a C++ program
# on the shared library and the C program again on the static one.
#
# Usage: check_installed_package.sh SOURCE_DIR WORK_DIR VERSION
#        check_installed_package.sh --installed PREFIX WORK_DIR VERSION
# The second form builds nothing and checks the tree already at PREFIX (an
# unpacked release); WORK_DIR must not hold it. The compilers are taken from
# CC and CXX when set. Exits with 77 (a skip for ctest) when pkg-config is
# missing and only the find_package consumers ran.
set -euo pipefail

if [ "$1" = --installed ]; then
    source_dir=
    prefix=$(cd "$2" && pwd)
    shift
else
    source_dir=$1
    prefix=$2/prefix
fi
work_dir=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
cc=${CC:-cc}
compilers=()
[ -n "${CC:-}" ] && compilers+=("-DCMAKE_C_COMPILER=$CC")
[ -n "${CXX:-}" ] && compilers+=("-DCMAKE_CXX_COMPILER=$CXX")

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

rm -rf "$work_dir"
mkdir -p "$work_dir/output"

if [ -n "$source_dir" ]; then
    step "configure, build and install the library into $prefix"
    cmake -S "$source_dir" -B "$work_dir/library" -DCMAKE_BUILD_TYPE=Release \
        -DTAVBMP_BUILD_TESTS=OFF -DTAVBMP_BUILD_EXAMPLES=OFF -DTAVBMP_BUILD_STATIC=ON \
        "${compilers[@]}" >"$work_dir/library-configure.log"
    cmake --build "$work_dir/library" -j 2 >"$work_dir/library-build.log"
    cmake --install "$work_dir/library" --prefix "$prefix" >"$work_dir/install.log"
fi

step "installed files"
libdir=$(dirname "$(find "$prefix" -name tavbmp.pc -print -quit)")/..
libdir=$(cd "$libdir" && pwd)
for file in "$prefix/include/tavbmp.h" "$prefix/include/tavbmp.hpp" "$libdir/libtavbmp.a" \
    "$libdir/libtavbmp.so.$version" "$libdir/cmake/tavbmp/tavbmp-config.cmake" \
    "$libdir/cmake/tavbmp/tavbmp-config-version.cmake" "$libdir/pkgconfig/tavbmp.pc"; do
    [ -f "$file" ] || fail "not installed: $file"
done
# The soname carries the major version.
expected_soname=libtavbmp.so.${version%%.*}
[ "$(readlink "$libdir/$expected_soname")" = "libtavbmp.so.$version" ] ||
    fail "$expected_soname does not point at libtavbmp.so.$version"
[ "$(readlink "$libdir/libtavbmp.so")" = "$expected_soname" ] ||
    fail "libtavbmp.so does not point at $expected_soname"
soname=$(readelf -d "$libdir/libtavbmp.so.$version" | sed -n 's/.*SONAME.*\[\(.*\)\].*/\1/p')
[ "$soname" = "$expected_soname" ] || fail "soname is '$soname', not $expected_soname"

skipped=""
if command -v pkg-config >/dev/null; then
    step "C consumer through pkg-config"
    export PKG_CONFIG_PATH=$libdir/pkgconfig
    [ "$(pkg-config --modversion tavbmp)" = "$version" ] || fail "pkg-config reports another version"
    pkg_libdir=$(pkg-config --variable=libdir tavbmp)
    # shellcheck disable=SC2046  # pkg-config's flags are meant to be split
    "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "$here/project/consumer.c" \
        $(pkg-config --cflags --libs tavbmp) -Wl,-rpath,"$pkg_libdir" -o "$work_dir/consumer_c"
    readelf -d "$work_dir/consumer_c" | grep NEEDED | grep -qF "[$expected_soname]" ||
        fail "consumer_c does not record $expected_soname"
    "$work_dir/consumer_c" "$work_dir/output/consumer_c.bmp"
else
    skipped="pkg-config is not installed (Debian package pkg-config): the C consumer was not built"
fi

step "C++ and static C consumers through find_package"
cmake -S "$here/project" -B "$work_dir/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" "${compilers[@]}" >"$work_dir/consumer-configure.log"
grep -qF "tavbmp_DIR:PATH=$prefix/" "$work_dir/consumer/CMakeCache.txt" ||
    fail "find_package found another tavbmp than the one in $prefix"
cmake --build "$work_dir/consumer" -j 2
"$work_dir/consumer/consumer_cpp" "$work_dir/output"
if readelf -d "$work_dir/consumer/consumer_c_static" | grep -q 'NEEDED.*libtavbmp'; then
    fail "consumer_c_static needs libtavbmp.so although it links the static library"
fi
"$work_dir/consumer/consumer_c_static" "$work_dir/output/consumer_c_static.bmp"

if [ -n "$skipped" ]; then
    echo "SKIPPED in part: $skipped"
    exit 77
fi
echo "installed package: all consumers built and ran"

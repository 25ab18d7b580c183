#!/bin/sh
# Installs the library's components (runtime, development) of the windows
# build into a fresh PREFIX and checks the tree: exactly
#   bin/tavbmp.dll  lib/tavbmp.lib  lib/libtavbmp.dll.a  lib/tavbmp.def
#   include/tavbmp.h  include/tavbmp.hpp  the CMake package in lib/cmake/tavbmp/
#   and the manual pages of docs/man/man3 in share/man/man3/
# with the DLL and the .def as built and as written, and tavbmp.lib recording
# for each entry point the name a Microsoft-ABI host refers to (ARCH i686:
# __imp__save_bmp@28; x86_64: __imp_save_bmp) and the exported name it
# imports (the same name without __imp_: "Name type: name"). STATIC is ON
# when the build was configured with TAVBMP_BUILD_STATIC (off by default on
# Windows): then lib/libtavbmp.a belongs to the tree as well.
#   check_install_layout.sh CMAKE LLVM_READOBJ BUILD_DIR PREFIX ARCH EXPORTS_DEF STATIC
set -eu
cmake=$1
llvm_readobj=$2
build_dir=$3
prefix=$4
arch=$5
exports_def=$6
static=$7

failures=0
fail() {
    printf 'FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

# The library's own components; tavbmp-info (component tools) is checked by its tests.
rm -rf "$prefix"
for component in runtime development; do
    "$cmake" --install "$build_dir" --prefix "$prefix" --component "$component" >/dev/null
done

listing=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
printf 'Installed into %s:\n%s\n' "$prefix" "$listing"
outside_package=$(printf '%s\n' "$listing" | grep -v -e '^lib/cmake/tavbmp/' -e '^share/man/man3/' ||
    true)
expected='bin/tavbmp.dll
include/tavbmp.h
include/tavbmp.hpp
lib/libtavbmp.dll.a
lib/tavbmp.def
lib/tavbmp.lib'
if [ "$static" = ON ]; then
    expected=$(printf '%s\nlib/libtavbmp.a\n' "$expected" | sort)
fi
[ "$outside_package" = "$expected" ] || fail "the files outside lib/cmake/tavbmp/ differ from:
$expected"
package=$(printf '%s\n' "$listing" | sed -n 's|^lib/cmake/tavbmp/||p' |
    sed 's/^tavbmp-targets-[a-z]*\.cmake$/tavbmp-targets-CONFIG.cmake/')
expected_package='tavbmp-config-version.cmake
tavbmp-config.cmake
tavbmp-targets-CONFIG.cmake
tavbmp-targets.cmake'
[ "$package" = "$expected_package" ] || fail "lib/cmake/tavbmp/ holds other files than:
$expected_package"

# The manual pages of section 3 come with the headers.
manuals=$(printf '%s\n' "$listing" | sed -n 's|^share/man/man3/||p')
expected_manuals=$(cd "$(dirname "$0")/../../docs/man/man3" && ls -- *.3 | sort)
[ "$manuals" = "$expected_manuals" ] || fail "share/man/man3/ holds other files than:
$expected_manuals"

cmp -s "$build_dir/tavbmp.dll" "$prefix/bin/tavbmp.dll" || fail "bin/tavbmp.dll is not the DLL built"
cmp -s "$exports_def" "$prefix/lib/tavbmp.def" || fail "lib/tavbmp.def is not $exports_def"

case $arch in
    i686) prefix_symbol=__imp__ functions='read_BMP_file@16 read_BMP_header@8 save_bmp@28' ;;
    x86_64) prefix_symbol=__imp_ functions='read_BMP_file read_BMP_header save_bmp' ;;
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
expected_imports=""
for function in $functions; do
    expected_imports="$expected_imports${expected_imports:+
}name $prefix_symbol$function"
done
# "name type, import symbol" of every import member of tavbmp.lib.
imports=$("$llvm_readobj" "$prefix/lib/tavbmp.lib" | awk '
    /^Name type: / { type = $3 }
    /^Symbol: __imp_/ { print type, $2 }' | sort)
printf 'tavbmp.lib (name type, symbol):\n%s\n' "$imports"
[ "$imports" = "$expected_imports" ] || fail "tavbmp.lib records other imports than:
$expected_imports"

if [ "$failures" -eq 0 ]; then
    echo "the installed tree is as required"
fi
[ "$failures" -eq 0 ]

#!/bin/sh
# Installs the library's components (runtime, development) of the windows
# build into a fresh PREFIX and checks the tree: exactly
#   bin/tavbmp.dll  lib/tavbmp.lib  lib/libtavbmp.dll.a  lib/tavbmp.def
#   include/tavbmp.h  include/tavbmp.hpp  the CMake package in lib/cmake/tavbmp/
#   and the manual pages of docs/man/man3 in share/man/man3/
# with the DLL and the .def as built and as written, and both import
# libraries holding the functions HEADER (tavbmp.h) declares and no alias:
# for each, the symbol a host refers to (ARCH i686: __imp__save_bmp@28;
# x86_64: __imp_save_bmp) importing the name it has at its primary ordinal
# (the same name without __imp_: _save_bmp@28, save_bmp), by name. STATIC is
# ON when the build was configured with TAVBMP_BUILD_STATIC (off by default
# on Windows): then lib/libtavbmp.a belongs to the tree as well.
#   check_install_layout.sh CMAKE LLVM_READOBJ OBJDUMP BUILD_DIR PREFIX ARCH EXPORTS_DEF HEADER STATIC
set -eu
cmake=$1
llvm_readobj=$2
objdump=$3
build_dir=$4
prefix=$5
arch=$6
exports_def=$7
header=$8
static=$9
. "$(dirname "$0")/export_table.sh"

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

# "import symbol, imported name" of every function of tavbmp.h.
expected_imports=$(arch_names "$arch" "$header" | awk '{ print "__imp_" $1, $1 }' | sort)

# tavbmp.lib holds short import members: with name type "name", each imports
# its symbol without __imp_.
imports=$("$llvm_readobj" "$prefix/lib/tavbmp.lib" | awk '
    /^Name type: / { type = $3 }
    /^Symbol: __imp_/ {
        name = substr($2, 7)
        print $2, (type == "name" ? name : "(name type " type ")") }' | sort)
printf 'tavbmp.lib (import symbol, imported name):\n%s\n' "$imports"
[ "$imports" = "$expected_imports" ] || fail "tavbmp.lib records other imports than:
$expected_imports"

# libtavbmp.dll.a, as dlltool writes it, holds an object per function: its
# __imp_ symbol, and in section .idata$6 a 2-byte hint and the imported name.
gnu_imports=$("$objdump" -t -s "$prefix/lib/libtavbmp.dll.a" | awk '
    function flush() {
        if (symbol != "") print symbol, (name == "" ? "(by ordinal)" : name)
        symbol = ""; name = ""; in_name = 0; position = 0
    }
    function hex_digit(text, at) { return index("0123456789abcdef", substr(text, at, 1)) - 1 }
    / file format / { flush(); next }
    /^\[ *[0-9]+\]/ && $NF ~ /^__imp_/ { symbol = $NF; next }
    /^Contents of section / { in_name = ($4 == ".idata$6:"); next }
    in_name && /^ [0-9a-f]+ / {
        digits = substr($0, 7, 35); gsub(/ /, "", digits)
        for (k = 1; k < length(digits) && in_name; k += 2) {
            code = 16 * hex_digit(digits, k) + hex_digit(digits, k + 1)
            if (++position <= 2) continue
            if (code == 0) in_name = 0
            else name = name sprintf("%c", code)
        }
    }
    END { flush() }' | sort)
printf 'libtavbmp.dll.a (import symbol, imported name):\n%s\n' "$gnu_imports"
[ "$gnu_imports" = "$expected_imports" ] || fail "libtavbmp.dll.a records other imports than:
$expected_imports"

if [ "$failures" -eq 0 ]; then
    echo "the installed tree is as required"
fi
[ "$failures" -eq 0 ]

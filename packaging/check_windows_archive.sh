#!/usr/bin/env bash
# Uses an unpacked Windows archive as a Windows developer would, under Wine,
# with the Windows suite's own hosts pointed at the archive instead of a
# build folder:
#  - its files, and the DLL's version resource (read back by windres);
#  - the export table of bin/tavbmp.dll and lib/tavbmp.def, which is the
#    commit's src/frame/tavbmp_CPU.def, against the functions of
#    include/tavbmp.h and the other architecture's .def
#    (tests/windows/check_exports.sh);
#  - both import libraries, lib/tavbmp.lib and lib/libtavbmp.dll.a: each
#    imports exactly the names lib/tavbmp.def does not mark PRIVATE;
#  - packaging/release_host.c, built with MinGW against include/ and
#    lib/libtavbmp.dll.a: the functions 1.1, 1.2 and 1.3 added, and the
#    version of tavbmp.h;
#  - the LoadLibrary host (tests/windows/dll_host_test.c) on bin/tavbmp.dll;
#  - a Microsoft-ABI host linked by lld-link with lib/tavbmp.lib
#    (tests/windows/msvc_abi/run_msvc_abi_host.sh);
#  - a MinGW CMake project through lib/cmake/tavbmp, linked with
#    lib/libtavbmp.dll.a (tests/windows/mingw_consumer/run_mingw_consumer.sh);
#  - every program of bin/ with --version.
#
# Usage: check_windows_archive.sh TREE VERSION CPU PRESET WORK_DIR WINE_PREFIX
#   VERSION is what the DLL and the programs must state; CPU is i686 or
#   x86_64; PRESET the configure preset whose toolchain file builds for it;
#   WINE_PREFIX is created on first use.
set -euo pipefail

tree=$1
version=$2
cpu=$3
preset=$4
work_dir=$5
wine_prefix=$6
source_dir=$(cd "$(dirname "$0")/.." && pwd)
windows_tests=$source_dir/tests/windows
wine_run=$windows_tests/wine_run.sh
. "$windows_tests/wine_path.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work_dir"
mkdir -p "$work_dir"

for file in bin/tavbmp.dll lib/tavbmp.lib lib/libtavbmp.dll.a lib/tavbmp.def \
    lib/cmake/tavbmp/tavbmp-config.cmake include/tavbmp.h include/tavbmp.hpp \
    README.md LICENSE CHANGELOG.md; do
    [ -f "$tree/$file" ] || fail "$tree lacks $file"
done

resource=$("$cpu-w64-mingw32-windres" --input "$tree/bin/tavbmp.dll" --output-format rc)
version_numbers="${version//./, }, "
for line in "FILEVERSION $version_numbers" "PRODUCTVERSION $version_numbers" \
    "VALUE \"FileVersion\", \"$version" "VALUE \"ProductVersion\", \"$version"; do
    grep -qF "$line" <<<"$resource" || fail "the version resource of tavbmp.dll lacks: $line"
done
echo "version resource of tavbmp.dll: $version"

cmp "$tree/lib/tavbmp.def" "$source_dir/src/frame/tavbmp_$cpu.def" ||
    fail "lib/tavbmp.def is not src/frame/tavbmp_$cpu.def"
case $cpu in
    i686) other_def=$source_dir/src/frame/tavbmp_x86_64.def ;;
    *) other_def=$source_dir/src/frame/tavbmp_i686.def ;;
esac
sh "$windows_tests/check_exports.sh" "$cpu-w64-mingw32-objdump" "$tree/bin/tavbmp.dll" "$cpu" \
    "$tree/lib/tavbmp.def" "$tree/include/tavbmp.h" "$other_def"

# A host refers to each function as __imp_ and the name the .def exports it
# under (on 32 bits the stdcall name: __imp__save_bmp@28); the aliases are
# PRIVATE, in neither import library. tavbmp.lib also states how the DLL's
# name is found from that symbol: "Name type: name", the name as it is.
expected_imports=$(awk '
    /^[ \t]*;/ { next }
    /^EXPORTS/ { in_exports = 1; next }
    in_exports && NF && !/PRIVATE/ { print "__imp_" $1 }' "$tree/lib/tavbmp.def" | sort)
msvc_imports=$(llvm-readobj "$tree/lib/tavbmp.lib" | awk '
    /^Name type: / { type = $3 }
    /^Symbol: __imp_/ { print type, $2 }' | sort)
[ "$msvc_imports" = "$(printf '%s\n' "$expected_imports" | sed 's/^/name /')" ] ||
    fail "tavbmp.lib imports (name type, symbol):
$msvc_imports
instead of the names of lib/tavbmp.def that are not PRIVATE:
$expected_imports"
mingw_imports=$("$cpu-w64-mingw32-nm" "$tree/lib/libtavbmp.dll.a" | awk '$3 ~ /^__imp_/ { print $3 }' | sort)
[ "$mingw_imports" = "$expected_imports" ] ||
    fail "libtavbmp.dll.a imports:
$mingw_imports
instead of the names of lib/tavbmp.def that are not PRIVATE:
$expected_imports"
echo "tavbmp.lib and libtavbmp.dll.a import: $(tr '\n' ' ' <<<"$expected_imports")"

# The host is given the DLL's full path, so that no other tavbmp.dll can answer.
"$cpu-w64-mingw32-gcc-posix" -std=c99 -Wall -Wextra -static -I"$tree/include" \
    "$windows_tests/dll_host_test.c" -o "$work_dir/dll_host_test.exe"
"$wine_run" "$wine_prefix" "$tree/bin" "$work_dir/dll_host_test.exe" "$(wine_path "$tree/bin/tavbmp.dll")"

"$cpu-w64-mingw32-gcc-posix" -std=c99 -Wall -Wextra -Wpedantic -Werror -static -I"$tree/include" \
    "$source_dir/packaging/release_host.c" "$tree/lib/libtavbmp.dll.a" -o "$work_dir/release_host.exe"
# grep reads to the end: with -q it could stop objdump, and pipefail fail the check.
"$cpu-w64-mingw32-objdump" -p "$work_dir/release_host.exe" | grep -F 'DLL Name: tavbmp.dll' >/dev/null ||
    fail "release_host.exe does not import tavbmp.dll"
host_version=$("$wine_run" "$wine_prefix" "$tree/bin" "$work_dir/release_host.exe" \
    "$(wine_path "$work_dir/release_host.bmp")" | tr -d '\r') ||
    fail "release_host.exe failed"
[ "$host_version" = "$version $version" ] ||
    fail "release_host.exe states the version $host_version, not $version"
echo "release_host.exe: $host_version"

sh "$windows_tests/msvc_abi/run_msvc_abi_host.sh" "$cpu" "$tree" "$work_dir/msvc_abi_host" \
    "$wine_run" "$wine_prefix"

# shellcheck disable=SC2016  # ${sourceDir} is the presets' own macro
toolchain=$(python3 -c 'import json, sys
for preset in json.load(open(sys.argv[1]))["configurePresets"]:
    if preset["name"] == sys.argv[2]:
        print(preset["toolchainFile"].replace("${sourceDir}", sys.argv[3]))' \
    "$source_dir/CMakePresets.json" "$preset" "$source_dir")
[ -f "$toolchain" ] || fail "no toolchain file for the preset $preset"
sh "$windows_tests/mingw_consumer/run_mingw_consumer.sh" "$toolchain" "$tree" \
    "$work_dir/mingw_consumer" "$source_dir/examples/example_host.c" \
    "$cpu-w64-mingw32-objdump" "$wine_run" "$wine_prefix"

for program in "$tree"/bin/*.exe; do
    [ -f "$program" ] || continue
    "$wine_run" "$wine_prefix" "$tree/bin" "$program" --version | grep -qF "$version" ||
        fail "$program --version does not state $version"
    echo "$(basename "$program") --version: $version"
done

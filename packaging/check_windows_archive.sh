#!/usr/bin/env bash
# Uses an unpacked Windows archive as a Windows developer would, under Wine,
# with the Windows suite's own hosts pointed at the archive instead of a
# build folder:
#  - its files, and the DLL's version resource (read back by windres);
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

# The host is given the DLL's full path (Wine's drive Z: is the Unix root), so
# that no other tavbmp.dll can answer.
"$cpu-w64-mingw32-gcc-posix" -std=c99 -Wall -Wextra -static -I"$tree/include" \
    "$windows_tests/dll_host_test.c" -o "$work_dir/dll_host_test.exe"
dll_path=Z:${tree//\//\\}\\bin\\tavbmp.dll
"$wine_run" "$wine_prefix" "$tree/bin" "$work_dir/dll_host_test.exe" "$dll_path"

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

#!/usr/bin/env bash
# Uses an unpacked Windows archive as a Windows developer would, under Wine:
# checks its files and the DLL's version resource, runs the LoadLibrary host (tests/windows/dll_host_test.c)
# against its bin/tavbmp.dll, and builds the consumers of
# tests/consumers/project/ through its CMake package with the MinGW-w64
# toolchain of the given preset, then runs them with the archive's DLL, and
# runs every program of its bin/ with --version.
#
# Usage: check_windows_archive.sh TREE VERSION CPU PRESET WORK_DIR WINE_PREFIX
#   VERSION is what the DLL's version resource must state; CPU is i686 or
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
wine_run=$source_dir/tests/windows/wine_run.sh

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work_dir"
mkdir -p "$work_dir/output"

for file in bin/tavbmp.dll lib/tavbmp.lib lib/libtavbmp.dll.a lib/tavbmp.def \
    lib/cmake/tavbmp/tavbmp-config.cmake include/tavbmp.h include/tavbmp.hpp README.md LICENSE CHANGELOG.md; do
    [ -f "$tree/$file" ] || fail "$tree lacks $file"
done

# The version resource, as windres reads it back from the DLL.
resource=$("$cpu-w64-mingw32-windres" --input "$tree/bin/tavbmp.dll" --output-format rc)
version_numbers="${version//./, }, "
for line in "FILEVERSION $version_numbers" "PRODUCTVERSION $version_numbers" \
    "VALUE \"FileVersion\", \"$version" "VALUE \"ProductVersion\", \"$version"; do
    grep -qF "$line" <<<"$resource" || fail "the version resource of tavbmp.dll lacks: $line"
done

# The host is given the DLL's full path (Wine's drive Z: is the Unix root), so
# that no other tavbmp.dll can answer.
"$cpu-w64-mingw32-gcc-posix" -std=c99 -Wall -Wextra -static -I"$tree/include" \
    "$source_dir/tests/windows/dll_host_test.c" -o "$work_dir/dll_host_test.exe"
dll_path=Z:${tree//\//\\}\\bin\\tavbmp.dll
"$wine_run" "$wine_prefix" "$tree/bin" "$work_dir/dll_host_test.exe" "$dll_path"

# shellcheck disable=SC2016  # ${sourceDir} is the presets' own macro
toolchain=$(python3 -c 'import json, sys
for preset in json.load(open(sys.argv[1]))["configurePresets"]:
    if preset["name"] == sys.argv[2]:
        print(preset["toolchainFile"].replace("${sourceDir}", sys.argv[3]))' \
    "$source_dir/CMakePresets.json" "$preset" "$source_dir")
[ -f "$toolchain" ] || fail "no toolchain file for the preset $preset"
cmake -S "$source_dir/tests/consumers/project" -B "$work_dir/consumers" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dtavbmp_DIR="$tree/lib/cmake/tavbmp" \
    >"$work_dir/consumers.log" || fail "configuring the consumers failed: see $work_dir/consumers.log"
cmake --build "$work_dir/consumers" -j 2 >>"$work_dir/consumers.log" ||
    fail "building the consumers failed: $(tail -20 "$work_dir/consumers.log")"
"$wine_run" "$wine_prefix" "$tree/bin" "$work_dir/consumers/consumer_cpp.exe" "$work_dir/output"
"$wine_run" "$wine_prefix" "$tree/bin" "$work_dir/consumers/consumer_c_static.exe" \
    "$work_dir/output/consumer_c_static.bmp"

# Every program installed beside the DLL runs and states the version.
for program in "$tree"/bin/*.exe; do
    [ -f "$program" ] || continue
    "$wine_run" "$wine_prefix" "$tree/bin" "$program" --version | grep -qF "$version" ||
        fail "$program --version does not state $version"
    echo "$(basename "$program") --version: $version"
done

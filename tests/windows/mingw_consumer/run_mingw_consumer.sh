#!/bin/sh
# Configures and builds the project beside this script with the MinGW
# toolchain file against the installed tree in PREFIX, checks that the host
# imports tavbmp.dll, and runs it under Wine with PREFIX/bin on its path.
# CMake is $CMAKE when set.
#   run_mingw_consumer.sh TOOLCHAIN_FILE PREFIX WORK_DIR EXAMPLE_HOST_SOURCE OBJDUMP WINE_RUN WINE_PREFIX
set -eu
toolchain=$1
prefix=$2
work_dir=$3
example_source=$4
objdump=$5
wine_run=$6
wine_prefix=$7
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../wine_path.sh"

rm -rf "$work_dir"
mkdir -p "$work_dir/output"
# The toolchain file confines find_package to the compiler's own root, so
# the package folder is named outright, as a cross-compiling user does.
cmake=${CMAKE:-cmake}
"$cmake" -S "$here" -B "$work_dir/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dtavbmp_DIR="$prefix/lib/cmake/tavbmp" \
    -DTAVBMP_EXAMPLE_HOST_SOURCE="$example_source" >"$work_dir/configure.log"
"$cmake" --build "$work_dir/build" >"$work_dir/build.log"

host=$work_dir/build/example_host.exe
if ! "$objdump" -p "$host" | grep -q 'DLL Name: tavbmp.dll'; then
    echo "FAIL  example_host.exe does not import tavbmp.dll"
    exit 1
fi
exec sh "$wine_run" "$wine_prefix" "$prefix/bin" "$host" "$(wine_path "$work_dir/output")"

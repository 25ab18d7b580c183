#!/bin/sh
# Runs a Windows program under Wine for the tests of the windows build.
#   wine_run.sh PREFIX DLL_FOLDER PROGRAM [ARGUMENTS...]
# PREFIX is the build folder's own Wine prefix, created on first use (once,
# even when tests start in parallel); DLL_FOLDER is where tavbmp.dll is found.
set -eu
prefix=$1
dll_folder=$2
shift 2

WINEPREFIX=$prefix
WINEDEBUG=-all
# Wine's drive Z: is the Unix root.
WINEPATH="Z:$(printf '%s' "$dll_folder" | tr / '\\')"
# No window system: keep Wine from looking for one.
DISPLAY=
export WINEPREFIX WINEDEBUG WINEPATH DISPLAY

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
) 9>"$prefix.lock"

exec wine "$@"

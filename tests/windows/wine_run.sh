#!/bin/sh
# Runs a Windows program under Wine for the tests of the windows build.
#   wine_run.sh PREFIX DLL_FOLDER PROGRAM [ARGUMENTS...]
# PREFIX is the build folder's own Wine prefix, created on first use; and
# DLL_FOLDER is where tavbmp.dll is found.
set -eu
. "$(dirname "$0")/wine_path.sh"
prefix=$1
dll_folder=$2
shift 2

WINEPREFIX=$prefix
WINEDEBUG=-all
WINEPATH=$(wine_path "$dll_folder")
# No window system: keep Wine from looking for one.
DISPLAY=
# Wine gives Windows file names to Linux in the locale's encoding: under the C
# locale (CI's, the release check's) a name outside ASCII cannot be created,
# and the tests of UTF-16 names create some.
LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG WINEPATH DISPLAY LC_ALL

mkdir -p "$(dirname "$prefix")"
# Tests start in parallel; one of them sets up, the others wait for it.
(
    flock 9
    # What Wine starts here lives on: it must not hold the lock (fd 9).
    if [ ! -f "$prefix/system.reg" ]; then
        wineboot -i 9>&-
        wineserver -w 9>&-
    fi
    # One Wine session serves all tests. Its server and Wine's own services
    # start here, away from the test's output: they would hold that open,
    # and CTest waits for it to close, until the session ends.
    if wineserver -p30 9>&-; then
        wine cmd /c exit 0 9>&-
    fi
) 9>"$prefix.lock" </dev/null >/dev/null 2>&1

exec wine "$@"

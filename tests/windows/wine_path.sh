# shellcheck shell=sh
# The name Windows programs under Wine give a Unix path: Wine's drive Z: is
# the Unix root, so /tmp/a/b.bmp is Z:\tmp\a\b.bmp. Sourced by wine_run.sh,
# mingw_consumer/run_mingw_consumer.sh and packaging/check_windows_archive.sh;
# POSIX sh.
#   wine_path ABSOLUTE_UNIX_PATH
wine_path() {
    printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"
}

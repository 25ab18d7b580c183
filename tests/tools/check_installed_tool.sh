#!/usr/bin/env bash
# Installs the `runtime` and `tools` components of a build into a fresh prefix,
# as a package picks them, and checks that the installed tavbmp-info finds the
# installed library by itself (from a moved prefix too) and that its manual
# page is in place.
#
# Usage: check_installed_tool.sh BUILD_DIR WORK_DIR SAMPLE_BMP
set -euo pipefail

build_dir=$1
work_dir=$2
sample=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work_dir"
for component in runtime tools; do
    cmake --install "$build_dir" --prefix "$work_dir/prefix" --component "$component" >/dev/null
done
program=$work_dir/prefix/bin/tavbmp-info
[ -x "$program" ] || fail "not installed: bin/tavbmp-info"
manual=$(find "$work_dir/prefix" -path '*/man1/tavbmp-info.1')
[ -n "$manual" ] || fail "not installed: share/man/man1/tavbmp-info.1"

runpath=$(readelf -d "$program" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\].*/\2/p')
case "$runpath" in
    '$ORIGIN/'*) ;;
    *) fail "bin/tavbmp-info searches '$runpath' for the library, not a place relative to itself" ;;
esac

mv "$work_dir/prefix" "$work_dir/moved"
program=$work_dir/moved/bin/tavbmp-info
output=$(env -u LD_LIBRARY_PATH "$program" --json "$sample") ||
    fail "the installed tavbmp-info did not run: $output"
case "$output" in
    *'"reason":"ok"'*) ;;
    *) fail "unexpected report: $output" ;;
esac
echo "installed tavbmp-info runs from a moved prefix; its manual page is in place"

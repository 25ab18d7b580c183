#!/bin/sh
# Checks the export and import tables of tavbmp.dll as objdump prints them.
#   check_exports.sh OBJDUMP PATH_OF_TAVBMP_DLL ARCH EXPORTS_DEF
# ARCH is i686 or x86_64. Passes only when the DLL is built for ARCH, exports
# exactly the three entry points at ordinals 1 to 3 (stdcall names on i686,
# plain names on x86_64) and the other spelling of each at 4 to 6, at the same
# address, imports from KERNEL32 and msvcrt only, and when EXPORTS_DEF (the
# .def file installed beside the import libraries) lists that same table.
set -eu
objdump=$1
dll=$2
arch=$3
exports_def=$4

case $arch in
    i686)
        format=pei-i386
        expected_exports='1 _read_BMP_file@16
2 _read_BMP_header@8
3 _save_bmp@28
4 read_BMP_file
5 read_BMP_header
6 save_bmp' ;;
    x86_64)
        format=pei-x86-64
        expected_exports='1 read_BMP_file
2 read_BMP_header
3 save_bmp
4 _read_BMP_file@16
5 _read_BMP_header@8
6 _save_bmp@28' ;;
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac

table=$("$objdump" -p "$dll")

# "ordinal name" for every exported name, by ordinal, and "ordinal address"
# for every entry of the address table.
exports=$(printf '%s\n' "$table" | awk '
    /^Ordinal Base/ { base = $3 }
    /^\[Ordinal\/Name Pointer\] Table/ { in_names = 1; next }
    in_names && /^\t\[ *[0-9]+\] / {
        sub(/^\t\[ */, ""); split($0, part, /\] /); print part[1] + base, part[2]; next }
    in_names { in_names = 0 }' | sort -n)
addresses=$(printf '%s\n' "$table" | awk '
    /^\t\[ *[0-9]+\] \+base\[ *[0-9]+\] [0-9a-f]+ Export RVA/ {
        line = $0; sub(/.*\+base\[ */, "", line); split(line, part, /\] /)
        split(part[2], rva, " "); print part[1] + 0, rva[1] }')
imports=$(printf '%s\n' "$table" | awk '/^\tDLL Name: / { print $3 }')
# "ordinal name" for every line of the EXPORTS section of the .def file.
def_exports=$(awk '
    /^[ \t]*;/ { next }
    /^EXPORTS/ { in_exports = 1; next }
    in_exports && NF {
        for (k = 2; k <= NF; ++k) if ($k ~ /^@[0-9]+$/) print substr($k, 2), $1 }' \
    "$exports_def" | sort -n)

failures=0
fail() {
    printf 'FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

printf 'Exports of %s (ordinal, name):\n%s\n' "$dll" "$exports"
printf 'Imports from:\n%s\n' "$imports"

"$objdump" -f "$dll" | grep -q "file format $format\$" || fail "$dll is not a $format image"

[ "$exports" = "$expected_exports" ] || fail "the exported names and ordinals differ from:
$expected_exports"
[ "$def_exports" = "$expected_exports" ] || fail "$exports_def lists another table:
$def_exports"

[ "$(printf '%s\n' "$addresses" | wc -l)" -eq 6 ] || fail "the address table does not hold exactly 6 entries"
address_of() { printf '%s\n' "$addresses" | awk -v ordinal="$1" '$1 == ordinal { print $2 }'; }
for pair in "1 4" "2 5" "3 6"; do
    set -- $pair
    [ -n "$(address_of "$1")" ] && [ "$(address_of "$1")" = "$(address_of "$2")" ] ||
        fail "ordinals $1 and $2 are not the same function"
done
[ "$(address_of 1)" != "$(address_of 2)" ] && [ "$(address_of 2)" != "$(address_of 3)" ] &&
    [ "$(address_of 1)" != "$(address_of 3)" ] || fail "ordinals 1 to 3 are not three functions"

for name in $imports; do
    case $(printf '%s' "$name" | tr '[:upper:]' '[:lower:]') in
        kernel32.dll | msvcrt.dll) ;;
        *) fail "imports from $name, which is not a system DLL" ;;
    esac
done
[ -n "$imports" ] || fail "no import table found"

if [ "$failures" -eq 0 ]; then
    echo "export and import tables are as required"
fi
[ "$failures" -eq 0 ]

#!/bin/sh
# Checks the export and import tables of tavbmp.dll as objdump prints them.
#   check_exports.sh OBJDUMP PATH_OF_TAVBMP_DLL
# Passes only when the DLL exports exactly the three stdcall names at
# ordinals 1 to 3 and their plain aliases at 4 to 6, each alias at the same
# address as its stdcall name, and imports from KERNEL32 and msvcrt only.
set -eu
objdump=$1
dll=$2

table=$("$objdump" -p "$dll")

# "ordinal name" for every exported name, and "ordinal address" for every
# entry of the address table.
exports=$(printf '%s\n' "$table" | awk '
    /^Ordinal Base/ { base = $3 }
    /^\[Ordinal\/Name Pointer\] Table/ { in_names = 1; next }
    in_names && /^\t\[ *[0-9]+\] / {
        sub(/^\t\[ */, ""); split($0, part, /\] /); print part[1] + base, part[2]; next }
    in_names { in_names = 0 }')
addresses=$(printf '%s\n' "$table" | awk '
    /^\t\[ *[0-9]+\] \+base\[ *[0-9]+\] [0-9a-f]+ Export RVA/ {
        line = $0; sub(/.*\+base\[ */, "", line); split(line, part, /\] /)
        split(part[2], rva, " "); print part[1] + 0, rva[1] }')
imports=$(printf '%s\n' "$table" | awk '/^\tDLL Name: / { print $3 }')

expected_exports='1 _read_BMP_file@16
2 _read_BMP_header@8
3 _save_bmp@28
4 read_BMP_file
5 read_BMP_header
6 save_bmp'

failures=0
fail() {
    printf 'FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

printf 'Exports of %s (ordinal, name):\n%s\n' "$dll" "$exports"
printf 'Imports from:\n%s\n' "$imports"

[ "$exports" = "$expected_exports" ] || fail "the exported names and ordinals differ from:
$expected_exports"

[ "$(printf '%s\n' "$addresses" | wc -l)" -eq 6 ] || fail "the address table does not hold exactly 6 entries"
address_of() { printf '%s\n' "$addresses" | awk -v ordinal="$1" '$1 == ordinal { print $2 }'; }
for pair in "1 4" "2 5" "3 6"; do
    set -- $pair
    [ -n "$(address_of "$1")" ] && [ "$(address_of "$1")" = "$(address_of "$2")" ] ||
        fail "ordinals $1 and $2 are not the same function"
done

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

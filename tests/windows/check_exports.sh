#!/bin/sh
# Checks the export and import tables of tavbmp.dll as objdump prints them.
#   check_exports.sh OBJDUMP PATH_OF_TAVBMP_DLL ARCH EXPORTS_DEF HEADER OTHER_EXPORTS_DEF
# ARCH is i686 or x86_64; EXPORTS_DEF is the .def file for ARCH installed
# beside the import libraries, OTHER_EXPORTS_DEF the other architecture's.
# Passes only when
#   - the DLL is built for ARCH and exports exactly the names and ordinals
#     EXPORTS_DEF lists;
#   - that table holds every function HEADER (tavbmp.h) declares, twice: at
#     its primary ordinal under the name of the import libraries (stdcall on
#     i686, plain on x86_64), public, and at another under the other spelling,
#     as a PRIVATE alias; ordinals run from 1 without a gap;
#   - OTHER_EXPORTS_DEF puts the same function at every ordinal, so that a
#     host ported between 32 and 64 bits binds unchanged;
#   - each alias is the same address as its primary, and no two functions share one;
#   - the DLL imports from KERNEL32 and msvcrt only.
set -eu
objdump=$1
dll=$2
arch=$3
exports_def=$4
header=$5
other_exports_def=$6
. "$(dirname "$0")/export_table.sh"

case $arch in
    i686) format=pei-i386 ;;
    x86_64) format=pei-x86-64 ;;
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac

failures=0
fail() {
    printf 'FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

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

def_table=$(def_exports "$exports_def")
expected_exports=$(printf '%s\n' "$def_table" | awk '{ print $1, $2 }')
function_count=$(header_functions "$header" | wc -l)
export_count=$((function_count * 2))

printf 'Exports of %s (ordinal, name):\n%s\n' "$dll" "$exports"
printf 'Imports from:\n%s\n' "$imports"

"$objdump" -f "$dll" | grep -q "file format $format\$" || fail "$dll is not a $format image"

[ "$exports" = "$expected_exports" ] || fail "the exported names and ordinals differ from $exports_def:
$expected_exports"

# The table itself: every function of tavbmp.h under both its names, the
# aliases private, the ordinals 1 to N.
roles=$(printf '%s\n' "$def_table" | awk '
    $3 == "-" { print "primary", $2, $4; next }
    { print "alias of", $3 ":", $2, $4 }' | sort)
expected_roles=$(arch_names "$arch" "$header" | awk '
    { print "primary", $1, "public"; print "alias of", $1 ":", $2, "private" }' | sort)
[ "$roles" = "$expected_roles" ] || fail "$exports_def does not export each function of $header under its $arch name and a private alias:
$expected_roles"
[ "$(printf '%s\n' "$def_table" | awk '{ print $1 }')" = "$(seq 1 "$export_count")" ] ||
    fail "the ordinals of $exports_def are not 1 to $export_count, each once"

functions_by_ordinal() { def_exports "$1" | awk '{ print $1, $2 }' | undecorated; }
[ "$(functions_by_ordinal "$exports_def")" = "$(functions_by_ordinal "$other_exports_def")" ] ||
    fail "$other_exports_def puts other functions at some ordinals"

[ "$(printf '%s\n' "$addresses" | wc -l)" -eq "$export_count" ] ||
    fail "the address table does not hold exactly $export_count entries"
address_of() { printf '%s\n' "$addresses" | awk -v ordinal="$1" '$1 == ordinal { print $2 }'; }
ordinal_of() { printf '%s\n' "$def_table" | awk -v name="$1" '$2 == name { print $1 }'; }
for alias in $(printf '%s\n' "$def_table" | awk '$3 != "-" { print $1 ":" $3 }'); do
    alias_ordinal=${alias%%:*}
    primary_ordinal=$(ordinal_of "${alias#*:}")
    [ -n "$(address_of "$alias_ordinal")" ] &&
        [ "$(address_of "$alias_ordinal")" = "$(address_of "$primary_ordinal")" ] ||
        fail "ordinals $primary_ordinal and $alias_ordinal are not the same function"
done
[ "$(printf '%s\n' "$addresses" | awk '{ print $2 }' | sort -u | wc -l)" -eq "$function_count" ] ||
    fail "the address table does not hold $function_count distinct functions"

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

# What the Windows checks read from the sources: the export table written in
# a .def file and the entry points tavbmp.h declares. Sourced by
# check_exports.sh and check_install_layout.sh; POSIX sh and awk.

# "ordinal name primary visibility" for every export of the .def file, by
# ordinal: primary is the name an alias stands for (`alias = primary`), or
# "-" for a function exported under its own name; visibility is "private"
# for an export kept out of the import libraries, "public" otherwise.
def_exports() {
    awk '
        /^[ \t]*;/ { next }
        /^EXPORTS/ { in_exports = 1; next }
        in_exports && NF {
            ordinal = ""; primary = "-"; visibility = "public"
            for (k = 2; k <= NF; ++k) {
                if ($k ~ /^@[0-9]+$/) ordinal = substr($k, 2)
                else if ($k == "=" && k < NF) primary = $(k + 1)
                else if ($k == "PRIVATE") visibility = "private"
            }
            print ordinal, $1, primary, visibility
        }' "$1" | sort -n
}

# "name parameter_count" for every function tavbmp.h declares (the Windows-only
# ones included), in the order of the header.
header_functions() {
    awk '
        /^TAVBMP_API / { declaration = "" ; collecting = 1 }
        collecting {
            declaration = declaration " " $0
            if (declaration ~ /\);/) {
                collecting = 0
                name = declaration; sub(/\(.*/, "", name); sub(/.*[ *]/, "", name)
                parameters = declaration; sub(/^[^(]*\(/, "", parameters); sub(/\).*/, "", parameters)
                print name, gsub(/,/, ",", parameters) + 1
            }
        }' "$1"
}

# The name of a function as the 32-bit DLL exports it: stdcall, with the
# bytes of its arguments (4 per parameter: pointers, int32_t and size_t).
stdcall_name() {
    printf '_%s@%d\n' "$1" $(($2 * 4))
}

# The name a function carries in the import libraries and at its primary
# ordinal (ARCH i686: stdcall; x86_64: plain), and the other spelling of it,
# exported as an alias: "primary alias" for every function of tavbmp.h.
#   arch_names ARCH HEADER
arch_names() {
    header_functions "$2" | while read -r name parameter_count; do
        decorated=$(stdcall_name "$name" "$parameter_count")
        case $1 in
            i686) echo "$decorated $name" ;;
            x86_64) echo "$name $decorated" ;;
            *) echo "unknown architecture $1" >&2; return 2 ;;
        esac
    done
}

# Each line with its last field, an exported name, replaced by the function
# it stands for, whatever its spelling: _save_bmp@28 and save_bmp are both
# save_bmp.
undecorated() {
    awk '{ if ($NF ~ /^_.*@[0-9]+$/) { sub(/^_/, "", $NF); sub(/@[0-9]+$/, "", $NF) } print }'
}

#!/usr/bin/env bash
# Checks packaging/make_release.sh on the committed state of this checkout.
#
# 1. Builds the release twice, from two clones in folders of different names
#    and depths, and fails, naming the files, unless both SHA256SUMS agree.
# 2. Checks what the first build wrote: every artifact is there and matches
#    SHA256SUMS; names, package versions, soname, pkg-config and the CMake
#    package agree with the version macros of the shipped tavbmp.h; every
#    archive and package carries the licence; lintian reports no error.
# 3. Uses the artifacts as a user would, without installing anything: both
#    Debian packages unpacked into one scratch root, then the Linux archive,
#    each with the C and C++ consumers built through pkg-config and
#    find_package (tests/consumers/check_installed_package.sh); each Windows
#    archive unpacked, with the LoadLibrary host (tests/windows/dll_host_test.c)
#    and the consumers built through the archive's CMake package, run under Wine.
#
# Usage: packaging/check_release.sh [WORK_DIR]   (default build-release; emptied first)
set -euo pipefail
export LC_ALL=C

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work_dir=${1:-$source_dir/build-release}
rm -rf "$work_dir"
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)
dist=$work_dir/dist

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { printf -- '-- %s\n' "$*"; }

commit=$(git -C "$source_dir" rev-parse HEAD)
if [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
    echo "NOTE: uncommitted changes are not part of this check: it builds commit $commit"
fi

# ---- 1. Two clones, two releases, one set of bytes ------------------------
clone() {
    git clone --quiet --no-checkout "$source_dir" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
}
first=$work_dir/first/tavbmp
second=$work_dir/second/in/a/deeper/folder/tavbmp-elsewhere
step "release from the first clone ($first)"
clone "$first"
started=$SECONDS
"$first/packaging/make_release.sh" "$dist"
echo "make_release.sh took $((SECONDS - started)) s"
# The second clone also has other file modes (umask 077) and another
# temporary folder, of another length, for its build.
step "release from the second clone ($second)"
(
    umask 077
    clone "$second"
    mkdir -p "$work_dir/second/tmp"
    started=$SECONDS
    TMPDIR=$work_dir/second/tmp "$second/packaging/make_release.sh" "$dist-second"
    echo "make_release.sh took $((SECONDS - started)) s"
)
if ! cmp -s "$dist/SHA256SUMS" "$dist-second/SHA256SUMS"; then
    diff "$dist/SHA256SUMS" "$dist-second/SHA256SUMS" || true
    fail "the two builds differ in: $(sort "$dist/SHA256SUMS" "$dist-second/SHA256SUMS" |
        uniq -u | awk '{ print $2 }' | sort -u | tr '\n' ' ')"
fi
echo "both builds wrote the same bytes"

# ---- 2. Names, versions, checksums, licence, lintian ----------------------
step "the version macros of the shipped header"
root=$work_dir/debian-root
for deb in "$dist"/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
cat >"$work_dir/version.c" <<'EOF'
#include <stdio.h>
#include <tavbmp.h>
int main(void) {
    printf("%d.%d.%d %s\n", TAVBMP_VERSION_MAJOR, TAVBMP_VERSION_MINOR, TAVBMP_VERSION_PATCH,
           TAVBMP_VERSION_STRING);
    return 0;
}
EOF
cc -I"$root/usr/include" "$work_dir/version.c" -o "$work_dir/version"
read -r version version_string < <("$work_dir/version")
[ "$version" = "$version_string" ] ||
    fail "TAVBMP_VERSION_STRING is $version_string, the numbers say $version"
echo "version $version"

step "artifacts and checksums"
name=tavbmp-$version
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=("libtavbmp-dev_${version}-1_amd64.deb" "libtavbmp1_${version}-1_amd64.deb"
    "$name-linux-x86_64.tar.gz" "$name-win32.zip" "$name-win64.zip" "$name.tar.gz")
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)
[ "$listed" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
    fail "SHA256SUMS lists $(echo "$listed" | tr '\n' ' '), not ${expected[*]}"
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "an artifact does not match SHA256SUMS"
ls -l "$dist"

step "Debian packages: fields, contents, lintian"
for package in libtavbmp1 libtavbmp-dev; do
    deb=$dist/${package}_${version}-1_amd64.deb
    fields=$(dpkg-deb --field "$deb" Package Version Architecture | tr '\n' ' ')
    [ "$fields" = "Package: $package Version: $version-1 Architecture: amd64 " ] ||
        fail "$deb has the fields $fields"
done
runtime_files=$(dpkg-deb --contents "$dist/libtavbmp1_${version}-1_amd64.deb" |
    awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')
expected_runtime="./usr/lib/$multiarch/libtavbmp.so.${version%%.*} ./usr/lib/$multiarch/libtavbmp.so.$version \
./usr/share/doc/libtavbmp1/changelog.Debian.gz ./usr/share/doc/libtavbmp1/changelog.gz \
./usr/share/doc/libtavbmp1/copyright ./usr/share/lintian/overrides/libtavbmp1 "
[ "$runtime_files" = "$expected_runtime" ] || fail "libtavbmp1 holds $runtime_files"
# Errors fail; warnings, notes and overrides are shown.
lintian_status=0
lintian --fail-on error --display-info --show-overrides "$dist"/*.deb >"$work_dir/lintian.log" 2>&1 ||
    lintian_status=$?
grep -v 'running with root privileges' "$work_dir/lintian.log" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors"

step "the licence in every package and archive"
licence_text() { sed -n '/^Permission is hereby granted/,$p' "$1"; }
for package in libtavbmp1 libtavbmp-dev; do
    copyright=$root/usr/share/doc/$package/copyright
    sed -n '/^ Permission is hereby granted/,$p' "$copyright" | sed 's/^ //; s/^\.$//' |
        cmp -s - <(licence_text "$source_dir/LICENSE") || fail "$copyright does not hold LICENSE"
done
linux_tree=$work_dir/linux-archive
mkdir -p "$linux_tree"
tar -xzf "$dist/$name-linux-x86_64.tar.gz" -C "$linux_tree"
linux_tree=$linux_tree/$name-linux-x86_64
cmp "$linux_tree/share/doc/tavbmp/LICENSE" "$source_dir/LICENSE"
for windows in win32 win64; do
    mkdir -p "$work_dir/$windows"
    unzip -q "$dist/$name-$windows.zip" -d "$work_dir/$windows"
    cmp "$work_dir/$windows/$name-$windows/LICENSE" "$source_dir/LICENSE"
done
tar -xzf "$dist/$name.tar.gz" -C "$work_dir" "$name/LICENSE"
cmp "$work_dir/$name/LICENSE" "$source_dir/LICENSE"

step "the source archive holds the commit's files and nothing else"
diff <(tar -tzf "$dist/$name.tar.gz" | grep -v '/$' | sed "s,^$name/,," | sort) \
    <(git -C "$source_dir" ls-tree -r --name-only "$commit" | sort) ||
    fail "$name.tar.gz differs from the files of commit $commit"

# ---- 3. The artifacts in use ----------------------------------------------
step "C and C++ consumers against the unpacked Debian packages"
bash "$source_dir/tests/consumers/check_installed_package.sh" --installed "$root/usr" \
    "$work_dir/consumers-debian" "$version"

step "C and C++ consumers against the Linux archive"
cmp "$linux_tree/lib/libtavbmp.so.$version" "$root/usr/lib/$multiarch/libtavbmp.so.$version" ||
    fail "the Linux archive and the Debian package hold different libraries"
bash "$source_dir/tests/consumers/check_installed_package.sh" --installed "$linux_tree" \
    "$work_dir/consumers-linux-archive" "$version"

wine_prefix=$work_dir/wineprefix
trap 'WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true' EXIT
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
toolchain_of() { # the toolchain file of a configure preset
    python3 -c 'import json, sys
for preset in json.load(open(sys.argv[1]))["configurePresets"]:
    if preset["name"] == sys.argv[2]:
        print(preset["toolchainFile"].replace("${sourceDir}", sys.argv[3]))' \
        "$source_dir/CMakePresets.json" "$1" "$source_dir"
}
for windows in win32:windows:i686 win64:windows64:x86_64; do
    IFS=: read -r suffix preset cpu <<<"$windows"
    tree=$work_dir/$suffix/$name-$suffix
    step "Windows archive $suffix: files, the LoadLibrary host and the consumers under Wine"
    for file in bin/tavbmp.dll lib/libtavbmp.dll.a lib/cmake/tavbmp/tavbmp-config.cmake \
        include/tavbmp.h include/tavbmp.hpp README.md CHANGELOG.md; do
        [ -f "$tree/$file" ] || fail "$name-$suffix.zip lacks $file"
    done
    "$cpu-w64-mingw32-gcc-posix" -std=c99 -Wall -Wextra -static -I"$tree/include" \
        "$source_dir/tests/windows/dll_host_test.c" -o "$work_dir/$suffix/dll_host_test.exe"
    "$source_dir/tests/windows/wine_run.sh" "$wine_prefix" "$tree/bin" \
        "$work_dir/$suffix/dll_host_test.exe" "$(windows_path "$tree/bin/tavbmp.dll")"

    consumer=$work_dir/$suffix/consumer
    cmake -S "$source_dir/tests/consumers/project" -B "$consumer" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$preset")" \
        -Dtavbmp_DIR="$tree/lib/cmake/tavbmp" >"$consumer.log"
    cmake --build "$consumer" -j 2 >>"$consumer.log" || fail "$(tail -20 "$consumer.log")"
    mkdir -p "$consumer/output"
    "$source_dir/tests/windows/wine_run.sh" "$wine_prefix" "$tree/bin" \
        "$consumer/consumer_cpp.exe" "$consumer/output"
    "$source_dir/tests/windows/wine_run.sh" "$wine_prefix" "$tree/bin" \
        "$consumer/consumer_c_static.exe" "$consumer/output/consumer_c_static.bmp"
done

echo "release checked: $(wc -l <"$dist/SHA256SUMS") artifacts, built twice with the same bytes"

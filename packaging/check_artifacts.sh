#!/usr/bin/env bash
# Checks the files packaging/make_release.sh wrote, and uses them as a user
# would, without installing anything:
#  - every artifact is there and matches SHA256SUMS; names, package versions,
#    soname, tavbmp.pc and the CMake package agree with the version macros of
#    the shipped tavbmp.h; every package and archive carries the licence; the
#    source archive holds exactly the commit's files; lintian reports no error;
#  - the shared library exports exactly the entry points
#    (tests/export_check/check_exports.sh), and libtavbmp1 carries the
#    symbols file packaging/debian/libtavbmp1.symbols;
#  - python3-tavbmp: for every architecture, depending on libtavbmp1 of its
#    own version, its module of that version, lintian without warnings;
#  - the Debian packages unpacked into one scratch root, the Python module
#    used from there with the library unpacked there, and the Linux
#    archive unpacked, each with packaging/release_host.c built against it
#    (the functions 1.1, 1.2 and 1.3 added, from memory and from a file),
#    the C and C++ consumers built through pkg-config and find_package
#    (tests/consumers/check_installed_package.sh) and every installed program
#    run from there;
#  - each Windows archive unpacked, its DLL's version resource read, and the
#    DLL used under Wine (packaging/check_windows_archive.sh);
#  - the Node.js package (npm pack): its version, licence, changelog and the
#    library's sources of the commit, nothing else but its own files; installed
#    from the tarball into a fresh project (its build tools from the npm
#    registry), which builds the addon, and used there.
#
# Usage: check_artifacts.sh DIST_DIR WORK_DIR COMMIT   (WORK_DIR is emptied first)
set -euo pipefail
export LC_ALL=C

dist=$(cd "$1" && pwd)
work_dir=$2
commit=$3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work_dir"
mkdir -p "$work_dir/unpacked"
work_dir=$(cd "$work_dir" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { printf -- '-- %s\n' "$*"; }

step "unpacking every package and archive"
root=$work_dir/debian-root
for deb in "$dist"/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
# Each unpacked tree by the name of its artifact.
declare -A trees=([debian]=$root/usr)
for archive in "$dist"/*.tar.gz "$dist"/*.zip; do
    base=$(basename "$archive")
    base=${base%.tar.gz}
    base=${base%.zip}
    case $archive in
        *.zip) unzip -q "$archive" -d "$work_dir/unpacked" ;;
        *) tar -xzf "$archive" -C "$work_dir/unpacked" ;;
    esac
    [ -d "$work_dir/unpacked/$base" ] || fail "$archive does not unpack into $base/"
    trees[$base]=$work_dir/unpacked/$base
done

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# packaging/release_host.c against a tree's tavbmp.h and libtavbmp.so, run
# from there; it prints the version the header states.
run_release_host() { # INCLUDE_DIR LIBRARY_DIR NAME
    local host=$work_dir/release-host-$3
    cc -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$1" "$source_dir/packaging/release_host.c" \
        -L"$2" -ltavbmp -Wl,-rpath,"$2" -o "$host"
    "$host" "$host.bmp" || fail "the release host failed against $2"
}

step "the version macros of the shipped header; the functions of 1.1 to 1.3 through the Debian packages"
host_output=$(run_release_host "$root/usr/include" "$root/usr/lib/$multiarch" debian)
read -r version version_string <<<"$host_output"
[ "$version" = "$version_string" ] ||
    fail "TAVBMP_VERSION_STRING is $version_string, the numbers say $version"
for tree in "${trees[@]}"; do
    cmp "$tree/include/tavbmp.h" "$root/usr/include/tavbmp.h" ||
        fail "$tree holds another tavbmp.h than the Debian package"
done
echo "version $version"
name=tavbmp-$version

step "artifacts and checksums"
expected=("libtavbmp-dev_${version}-1_amd64.deb" "libtavbmp1_${version}-1_amd64.deb"
    "python3-tavbmp_${version}-1_all.deb" "$name-linux-x86_64.tar.gz" "$name-win32.zip"
    "$name-win64.zip" "$name.tar.gz" "$name.tgz")
expected_list=$(printf '%s\n' "${expected[@]}" | sort)
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)" = "$expected_list" ] ||
    fail "SHA256SUMS does not list exactly: ${expected[*]}"
[ "$(find "$dist" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | sort)" = "$expected_list" ] ||
    fail "$dist holds other files than: ${expected[*]}"
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "an artifact does not match SHA256SUMS"
ls -l "$dist"

step "the version in the CMake package of every binary tree, and in tavbmp.pc on Linux"
for tree_name in "${!trees[@]}"; do
    [ "$tree_name" = "$name" ] && continue # the sources
    tree=${trees[$tree_name]}
    cmake_version=$(find "$tree" -name tavbmp-config-version.cmake)
    [ -n "$cmake_version" ] || fail "$tree_name holds no CMake package"
    grep -qF "set(PACKAGE_VERSION \"$version\")" "$cmake_version" ||
        fail "$cmake_version does not state version $version"
    case $tree_name in *-win32 | *-win64) continue ;; esac
    pc=$(find "$tree" -name tavbmp.pc)
    [ -n "$pc" ] || fail "$tree_name holds no tavbmp.pc"
    grep -qx "Version: $version" "$pc" || fail "$pc does not state version $version"
done

step "Debian packages: fields, contents, lintian"
for package in libtavbmp1 libtavbmp-dev; do
    deb=$dist/${package}_${version}-1_amd64.deb
    fields=$(dpkg-deb --field "$deb" Package Version Architecture | tr '\n' ' ')
    [ "$fields" = "Package: $package Version: $version-1 Architecture: amd64 " ] ||
        fail "$deb has the fields $fields"
done
runtime_files=$(dpkg-deb --contents "$dist/libtavbmp1_${version}-1_amd64.deb" |
    awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')
expected_runtime="./usr/lib/$multiarch/libtavbmp.so.${version%%.*} \
./usr/lib/$multiarch/libtavbmp.so.$version ./usr/share/doc/libtavbmp1/changelog.Debian.gz \
./usr/share/doc/libtavbmp1/changelog.gz ./usr/share/doc/libtavbmp1/copyright \
./usr/share/lintian/overrides/libtavbmp1 "
[ "$runtime_files" = "$expected_runtime" ] || fail "libtavbmp1 holds $runtime_files"
bash "$source_dir/tests/export_check/check_exports.sh" \
    "$root/usr/lib/$multiarch/libtavbmp.so.$version" "libtavbmp.so.${version%%.*}"
# dpkg-gensymbols wrote the checked-in list, with each symbol's first version.
diff <(dpkg-deb --info "$dist/libtavbmp1_${version}-1_amd64.deb" symbols) \
    "$source_dir/packaging/debian/libtavbmp1.symbols" ||
    fail "libtavbmp1's symbols file is not packaging/debian/libtavbmp1.symbols"
# Errors fail; warnings, notes and overrides are shown.
lintian_status=0
lintian --fail-on error --display-info --show-overrides "$dist"/*.deb >"$work_dir/lintian.log" 2>&1 ||
    lintian_status=$?
grep -v 'running with root privileges' "$work_dir/lintian.log" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors"

step "python3-tavbmp: fields, lintian without warnings, the module used from the unpacked packages"
python_deb=$dist/python3-tavbmp_${version}-1_all.deb
fields=$(dpkg-deb --field "$python_deb" Package Version Architecture Depends | tr '\n' ' ')
[ "$fields" = "Package: python3-tavbmp Version: $version-1 Architecture: all \
Depends: libtavbmp1 (= $version-1), python3-numpy, python3:any " ] || fail "$python_deb has the fields $fields"
lintian --fail-on error,warning "$python_deb" >"$work_dir/lintian-python.log" 2>&1 ||
    { cat "$work_dir/lintian-python.log"; fail "lintian reports warnings on $python_deb"; }
PYTHONPATH=$root/usr/lib/python3/dist-packages TAVBMP_LIBRARY=$root/usr/lib/$multiarch/libtavbmp.so.1 \
    /usr/bin/python3 - "$version" "$root" <<'PYTHON' || fail "the Python module of $python_deb does not work"
import sys
import numpy
import tavbmp
version, root = sys.argv[1:]
assert tavbmp.__file__.startswith(root), tavbmp.__file__
assert tavbmp.__version__ == version, tavbmp.__version__
picture = numpy.arange(5 * 7 * 3, dtype=numpy.uint8).reshape(5, 7, 3)
assert (tavbmp.decode(tavbmp.encode(picture, dpi=300)) == picture).all()
assert tavbmp.header(tavbmp.encode(picture[..., 0] > 50, dpi=300)) == (7, 5, 1, 299)
print("python3-tavbmp", tavbmp.__version__, "reads and writes through", tavbmp.library_path)
PYTHON

step "the manual pages of section 3 in libtavbmp-dev and every install tree"
dev_manuals=$(dpkg-deb --contents "$dist/libtavbmp-dev_${version}-1_amd64.deb" |
    awk '$1 !~ /^d/ { print $6 }' | sed -n 's|^\./usr/share/man/man3/||p' | sort | tr '\n' ' ')
expected_manuals=$(cd "$source_dir/docs/man/man3" && printf '%s.gz\n' *.3 | sort | tr '\n' ' ')
[ "$dev_manuals" = "$expected_manuals" ] || fail "libtavbmp-dev holds the manual pages $dev_manuals"
for tree_name in "$name-linux-x86_64" "$name-win32" "$name-win64"; do
    diff -r "$source_dir/docs/man/man3" "${trees[$tree_name]}/share/man/man3" ||
        fail "$tree_name/share/man/man3 differs from docs/man/man3"
done

step "the licence in every package and archive"
licence_text() { sed -n '/^Permission is hereby granted/,$p' "$1"; }
for package in libtavbmp1 libtavbmp-dev; do
    copyright=$root/usr/share/doc/$package/copyright
    sed -n '/^ Permission is hereby granted/,$p' "$copyright" | sed 's/^ //; s/^\.$//' |
        cmp -s - <(licence_text "$source_dir/LICENSE") || fail "$copyright does not hold LICENSE"
done
linux_tree=${trees[$name-linux-x86_64]}
for licence in "$linux_tree/share/doc/tavbmp/LICENSE" "${trees[$name-win32]}/LICENSE" \
    "${trees[$name-win64]}/LICENSE" "${trees[$name]}/LICENSE"; do
    cmp "$licence" "$source_dir/LICENSE" || fail "$licence is not LICENSE"
done

step "the source archive holds the commit's files and nothing else"
diff <(tar -tzf "$dist/$name.tar.gz" | grep -v '/$' | sed "s,^$name/,," | sort) \
    <(git -C "$source_dir" ls-tree -r --name-only "$commit" | sort) ||
    fail "$name.tar.gz differs from the files of commit $commit"

step "the Node.js package: version, licence, the commit's sources; installed from the tarball and used"
npm_package=$dist/$name.tgz
mkdir -p "$work_dir/npm-package" "$work_dir/commit-sources"
tar -xzf "$npm_package" -C "$work_dir/npm-package"
package=$work_dir/npm-package/package
[ "$(node -p "require('$package/package.json').version")" = "$version" ] ||
    fail "$npm_package's package.json does not state version $version"
for file in LICENSE CHANGELOG.md; do
    cmp "$package/$file" "$source_dir/$file" || fail "$npm_package does not carry $file"
done
cmp "$package/native/include/tavbmp.h" "$root/usr/include/tavbmp.h" ||
    fail "$npm_package holds another tavbmp.h than the Debian package"
git -C "$source_dir" archive "$commit" src cmake/tavbmp_sources.cmake cmake/tavbmp_compile_options.cmake |
    tar -x -C "$work_dir/commit-sources"
diff -r "$work_dir/commit-sources" "$package/native" --exclude include ||
    fail "$npm_package's native/ is not the commit's src/ and the cmake files that list and compile it"
unexpected=$(tar -tzf "$npm_package" |
    grep -vE '^package/(package\.json|LICENSE|CHANGELOG\.md|README\.md|CMakeLists\.txt|index\.(js|mjs|d\.ts)|(lib|addon|native)/.*)$' || true)
[ -z "$unexpected" ] || fail "$npm_package holds other files: $unexpected"
npm_project=$work_dir/npm-project
mkdir -p "$npm_project"
# Recent npm asks for a dependency's install script to be allowed (docs/node.md).
printf '{ "name": "uses-tavbmp", "private": true, "allowScripts": { "tavbmp": true, "file:%s": true } }\n' \
    "$npm_package" >"$npm_project/package.json"
(cd "$npm_project" && npm install --no-audit --no-fund "$npm_package" >"$work_dir/npm-install.log" 2>&1) ||
    { tail -20 "$work_dir/npm-install.log"; fail "npm install of $npm_package failed"; }
(cd "$npm_project" && node -e "
    const tavbmp = require('tavbmp');
    const pixels = Buffer.from(Array.from({ length: 5 * 3 * 4 }, (_, k) => k * 7));
    const file = tavbmp.encodeSync(pixels, { width: 5, height: 3, channels: 4 }, { dpi: 300 });
    const back = tavbmp.decodeSync(file, { layout: 'rgba' });
    if (!back.data.equals(pixels) || back.info.dpi !== 299 || tavbmp.version !== '$version') process.exit(1);
    console.log('tavbmp', tavbmp.version, 'for Node.js', process.version, 'from', require.resolve('tavbmp'));
") || fail "the Node.js package installed from $npm_package does not work"

step "C and C++ consumers against the unpacked Debian packages"
bash "$source_dir/tests/consumers/check_installed_package.sh" --installed "$root/usr" \
    "$work_dir/consumers-debian" "$version"

step "the functions of 1.1 to 1.3, C and C++ consumers against the Linux archive"
cmp "$linux_tree/lib/libtavbmp.so.$version" "$root/usr/lib/$multiarch/libtavbmp.so.$version" ||
    fail "the Linux archive and the Debian package hold different libraries"
run_release_host "$linux_tree/include" "$linux_tree/lib" linux-archive
bash "$source_dir/tests/consumers/check_installed_package.sh" --installed "$linux_tree" \
    "$work_dir/consumers-linux-archive" "$version"

step "every program installed on Linux runs from where it was unpacked and states the version"
for program in "$root/usr/bin"/* "$linux_tree/bin"/*; do
    if [ ! -f "$program" ] || [ ! -x "$program" ]; then continue; fi
    "$program" --version | grep -qF "$version" || fail "$program --version does not state $version"
    echo "$program --version: $version"
done

wine_prefix=$work_dir/wineprefix
trap 'WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true' EXIT
for windows in win32:windows:i686 win64:windows64:x86_64; do
    IFS=: read -r suffix preset cpu <<<"$windows"
    step "Windows archive $suffix: its DLL and programs used under Wine"
    "$source_dir/packaging/check_windows_archive.sh" "${trees[$name-$suffix]}" "$version" "$cpu" \
        "$preset" "$work_dir/$suffix" "$wine_prefix"
done

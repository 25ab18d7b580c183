#!/usr/bin/env bash
# Builds the release of the checked-out commit, without tests, and writes to
# OUT_DIR (default dist/ in the checkout):
#   libtavbmp1_V-1_amd64.deb, libtavbmp-dev_V-1_amd64.deb   Debian packages
#   python3-tavbmp_V-1_all.deb                              the Python module
#   tavbmp-V-linux-x86_64.tar.gz                            the Linux install tree
#   tavbmp-V-win32.zip, tavbmp-V-win64.zip                  the Windows install trees
#   tavbmp-V.tar.gz                                         the sources of the commit
#   tavbmp-V.tgz                                            the Node.js package (npm pack)
#   SHA256SUMS                                              over all of them
# V is the version that include/tavbmp.h states.
#
# The Python module is built by python/setup.py under /usr/bin/python3 with
# Debian's setuptools (python3-setuptools). The Node.js package is npm pack of
# node/ in the source archive's files, which copies the library's sources in
# (node/scripts/prepack.js); it needs node and npm, and no network.
#
# The same commit gives the same bytes from any folder, on any day: every time
# stamp is the commit's (SOURCE_DATE_EPOCH), build folders are mapped out of
# the binaries, DLLs carry no link time, and archives hold their files sorted,
# owned by root, with fixed modes.
#
# Usage: packaging/make_release.sh [OUT_DIR]
# Refuses a checkout with uncommitted changes, whose binaries would not match
# the source archive; TAVBMP_RELEASE_ALLOW_DIRTY=1 builds one anyway.
set -euo pipefail
umask 022
export LC_ALL=C TZ=UTC

source_dir=$(cd "$(dirname "$0")/.." && pwd)
out_dir=${1:-$source_dir/dist}
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
here=$source_dir/packaging
jobs=2

fail() { echo "make_release: $*" >&2; exit 1; }
step() { printf -- '-- %s (at %d s)\n' "$*" "$SECONDS"; }

[ "$(dpkg-architecture -qDEB_HOST_ARCH)" = amd64 ] ||
    fail "releases are built on amd64 (x86-64) Debian, for its packages and the Linux archive"
cd "$source_dir"
git rev-parse --verify -q HEAD >/dev/null || fail "$source_dir is not a git checkout with a commit"
if [ -n "$(git status --porcelain)" ]; then
    [ "${TAVBMP_RELEASE_ALLOW_DIRTY:-0}" = 1 ] ||
        fail "the checkout has uncommitted changes (git status); commit them first"
    echo "make_release: WARNING: uncommitted changes are built but not in the source archive" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/tavbmp-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Programs are linked with the run path they are installed with: no build
# folder is ever written into them, not even one blanked out at install.
# Compiler and linker flags go in through the environment, where CMake adds
# them to its own and to the toolchain's (the MinGW runtime is linked in
# statically there). Releases ship stripped binaries (-s) without the
# compiler's name in every object (-fno-ident).
prefix_maps="-ffile-prefix-map=$source_dir=. -ffile-prefix-map=$work=. -fno-ident"
configure() {
    local name=$1 ldflags=$2
    shift 2
    CFLAGS=$prefix_maps CXXFLAGS=$prefix_maps LDFLAGS=$ldflags \
        cmake -S "$source_dir" -B "$work/build-$name" "$@" \
        -DCMAKE_BUILD_TYPE=Release -DTAVBMP_BUILD_TESTS=OFF -DTAVBMP_BUILD_EXAMPLES=OFF \
        -DTAVBMP_BUILD_BENCH=OFF -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON \
        >"$work/configure-$name.log" 2>&1 ||
        fail "configuring $name failed: $(tail -5 "$work/configure-$name.log")"
}
build() {
    cmake --build "$work/build-$1" -j "$jobs" >"$work/build-$1.log" 2>&1 ||
        fail "building $1 failed: $(tail -20 "$work/build-$1.log")"
}
has_preset() { cmake --list-presets 2>/dev/null | grep -q "^  \"$1\""; }

# The archives' file times, owners and order are fixed; gzip stores no name or time.
pack_tar() { # FOLDER_UNDER_STAGE OUTPUT
    tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
        --mtime="@$SOURCE_DATE_EPOCH" -C "$work/stage" "$1" | gzip -9n >"$2"
}
pack_zip() { # FOLDER_UNDER_STAGE OUTPUT
    find "$work/stage/$1" -exec touch --no-dereference -d "@$SOURCE_DATE_EPOCH" {} +
    rm -f "$2"
    (cd "$work/stage" && find "$1" ! -type d | sort | zip -q -X -9 -@ "$2")
}

step "Linux build"
configure linux "-Wl,-z,relro -Wl,-z,now -s" -DCMAKE_INSTALL_PREFIX=/usr
build linux
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/build-linux/CMakeCache.txt")
[ -n "$version" ] || fail "the configured build states no version"
name=tavbmp-$version
artifacts=("libtavbmp1_${version}-1_amd64.deb" "libtavbmp-dev_${version}-1_amd64.deb"
    "python3-tavbmp_${version}-1_all.deb" "$name-linux-x86_64.tar.gz" "$name-win32.zip"
    "$name-win64.zip" "$name.tar.gz" "$name.tgz")
(cd "$out_dir" && rm -f "${artifacts[@]}" SHA256SUMS)

step "Debian packages"
"$here/debian/make_debs.sh" "$work/build-linux" "$version" 1 "$out_dir" "$work/debian"

# The same build, installed for a prefix of the user's choice: lib/, not
# Debian's multiarch folder.
step "Linux install tree"
configure linux "-Wl,-z,relro -Wl,-z,now -s" -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_LIBDIR=lib
build linux
cmake --install "$work/build-linux" --prefix "$work/stage/$name-linux-x86_64" >/dev/null
pack_tar "$name-linux-x86_64" "$out_dir/$name-linux-x86_64.tar.gz"

for windows in win32:windows win64:windows64; do
    suffix=${windows%%:*}
    preset=${windows#*:}
    step "Windows build $suffix (preset $preset)"
    has_preset "$preset" || fail "no configure preset $preset in this checkout"
    configure "$suffix" "-Wl,--no-insert-timestamp -s" --preset "$preset"
    build "$suffix"
    cmake --install "$work/build-$suffix" --prefix "$work/stage/$name-$suffix" >/dev/null
    pack_zip "$name-$suffix" "$out_dir/$name-$suffix.zip"
done

# What the repository holds at this commit, with fixed modes and line ends
# whatever the local git configuration says.
step "Source archive"
git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="$name/" HEAD |
    gzip -9n >"$out_dir/$name.tar.gz"

# npm pack of the committed node/ (the source archive unpacked), with the
# library's sources copied in by its prepack script. npm gives every entry
# the same time and normal modes, whatever the umask.
step "Node.js package"
mkdir -p "$work/npm"
tar -xzf "$out_dir/$name.tar.gz" -C "$work/npm"
(cd "$work/npm/$name/node" && npm pack --silent --pack-destination "$work/npm" >"$work/npm-pack.log" 2>&1) ||
    fail "npm pack failed: $(tail -5 "$work/npm-pack.log")"
[ -f "$work/npm/$name.tgz" ] || fail "npm pack wrote no $name.tgz: node/package.json states another version"
mv "$work/npm/$name.tgz" "$out_dir/$name.tgz"

step "Checksums"
cd "$out_dir"
sha256sum "${artifacts[@]}" >SHA256SUMS
cat SHA256SUMS
echo "make_release: done in $SECONDS s"

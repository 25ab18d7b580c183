#!/usr/bin/env bash
# Makes the Debian packages libtavbmp1 (the shared library) and libtavbmp-dev
# (everything else a developer installs) from a Linux build configured with
# CMAKE_INSTALL_PREFIX=/usr, and python3-tavbmp (the Python module, for every
# architecture) from python/, the way a Debian package build lays them out:
# debian/<package>/ trees filled by `cmake --install` and by the wheel that
# python/setup.py builds, control files from dpkg-gencontrol, library
# dependencies from dpkg-shlibdeps, the symbols file checked by
# dpkg-gensymbols, then dpkg-deb.
#
# Usage: make_debs.sh BUILD_DIR VERSION REVISION OUT_DIR WORK_DIR
# SOURCE_DATE_EPOCH must be set: it dates the Debian changelog and fixes every
# time inside the packages.
set -euo pipefail

build_dir=$1
version=$2
revision=$3
out_dir=$4
work_dir=$5
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
: "${SOURCE_DATE_EPOCH:?must be set}"

deb_version=$version-$revision
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
runtime=libtavbmp1
dev=libtavbmp-dev
python=python3-tavbmp

rm -rf "$work_dir"
mkdir -p "$work_dir/debian"
cd "$work_dir"
cp "$here/control" debian/control

# A changelog of one entry, dated by the commit, so that the packages depend
# on nothing but the sources.
{
    echo "tavbmp ($deb_version) unstable; urgency=medium"
    echo
    echo "  * Release $version."
    echo
    echo " -- $(sed -n 's/^Maintainer: //p' debian/control)  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} >debian/changelog

# The shared library alone, then everything else but the upstream documents,
# which Debian keeps in each package's own folder.
cmake --install "$build_dir" --prefix "debian/$runtime/usr" --component runtime >/dev/null
cmake --install "$build_dir" --prefix "debian/$dev/usr" >/dev/null
(cd "debian/$runtime" && find . ! -type d) | (cd "debian/$dev" && xargs rm -f)
rm -rf "debian/$dev/usr/share/doc/tavbmp"
find "debian/$dev" -type d -empty -delete
# Debian keeps manual pages compressed.
if [ -d "debian/$dev/usr/share/man" ]; then
    find "debian/$dev/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
fi

# The copyright file in Debian's machine-readable form, from LICENSE: its
# copyright line, then its text as the licence (MIT is "Expat" in Debian).
debian_copyright() {
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: tavbmp"
    echo
    echo "Files: *"
    sed -n 's/^Copyright (c) /Copyright: /p' "$source_dir/LICENSE"
    echo "License: Expat"
    sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /'
}

# The Python module as pip installs it: the files of the wheel python/setup.py
# builds (the version written in from include/tavbmp.h), unpacked where
# Debian's python3 finds modules. Built from the checkout's files under git,
# so that nothing a local build or install left in python/ gets in.
# Debian's interpreter, with Debian's setuptools: another python3 may come
# first on PATH.
debian_python=/usr/bin/python3
python_sources=$work_dir/python-sources
mkdir -p "$python_sources"
git -C "$source_dir" ls-files -z python include/tavbmp.h |
    (cd "$source_dir" && xargs -0 cp --parents -t "$python_sources")
(cd "$python_sources/python" &&
    "$debian_python" -c 'import sys, setuptools.build_meta as backend; backend.build_wheel(sys.argv[1])' \
        "$work_dir/wheel" >"$work_dir/python-build.log" 2>&1) ||
    { tail -20 "$work_dir/python-build.log" >&2; exit 1; }
"$debian_python" -m zipfile -e "$work_dir"/wheel/*.whl "debian/$python/usr/lib/python3/dist-packages"
# Byte code is compiled on the machine that installs the package, as
# dh_python3 arranges it, and removed with it.
mkdir -p "debian/$python/DEBIAN"
cat >"debian/$python/DEBIAN/postinst" <<SCRIPT
#!/bin/sh
set -e
if command -v py3compile >/dev/null 2>&1; then
	py3compile -p $python
fi
SCRIPT
cat >"debian/$python/DEBIAN/prerm" <<SCRIPT
#!/bin/sh
set -e
if command -v py3clean >/dev/null 2>&1; then
	py3clean -p $python
else
	dpkg -L $python | sed -En -e '/^(.*)\/(.+)\.py\$/s,,rm "\1/__pycache__/\2".*,e'
	find /usr/lib/python3/dist-packages/ -type d -name __pycache__ -empty -print0 |
		xargs --null --no-run-if-empty rmdir
fi
SCRIPT

for package in "$runtime" "$dev" "$python"; do
    doc=debian/$package/usr/share/doc/$package
    mkdir -p "$doc" "debian/$package/DEBIAN"
    debian_copyright >"$doc/copyright"
    gzip -9nc debian/changelog >"$doc/changelog.Debian.gz"
    gzip -9nc "$source_dir/CHANGELOG.md" >"$doc/changelog.gz"
done
gzip -9nc "$source_dir/README.md" >"debian/$dev/usr/share/doc/$dev/README.md.gz"
gzip -9nc "$source_dir/docs/python.md" >"debian/$python/usr/share/doc/$python/python.md.gz"

# These packages are made outside Debian's archive, so their first changelog
# entry closes no bug (no "intent to package" report exists to close).
for package in "$runtime" "$dev" "$python"; do
    mkdir -p "debian/$package/usr/share/lintian/overrides"
    echo "$package: initial-upload-closes-no-bugs" \
        >"debian/$package/usr/share/lintian/overrides/$package"
done

# The library: its symbols must be exactly those of the checked-in list, any
# other export fails here; shlibs for programs built against it; ldconfig runs
# after it is installed or removed.
dpkg-gensymbols -p"$runtime" -P"debian/$runtime" -I"$here/$runtime.symbols" -c4
echo "libtavbmp ${version%%.*} $runtime (>= $version)" >"debian/$runtime/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"debian/$runtime/DEBIAN/triggers"

# Library dependencies of every ELF file but the static archive (dpkg-shlibdeps
# finds libtavbmp.so.1 itself through the shlibs file written above).
elf_files() {
    find "debian/$1" -path "debian/$1/DEBIAN" -prune -o -type f ! -name '*.a' -print |
        sort | while read -r file; do
            [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && echo "$file"
        done
}
for package in "$runtime" "$dev"; do
    mapfile -t binaries < <(elf_files "$package")
    echo "shlibs:Depends=" >"debian/$package.substvars"
    if [ ${#binaries[@]} -gt 0 ]; then
        dpkg-shlibdeps -T"debian/$package.substvars" -S"debian/$runtime" "${binaries[@]}"
    fi
done

echo >"debian/$python.substvars"
for package in "$runtime" "$dev" "$python"; do
    root=debian/$package
    dpkg-gencontrol -p"$package" -P"$root" -T"debian/$package.substvars"
    (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\n' | LC_ALL=C sort |
        xargs -r md5sum) >"$root/DEBIAN/md5sums"
    chmod 0644 "$root"/DEBIAN/*
    if [ "$package" = "$python" ]; then
        chmod 0755 "$root/DEBIAN/postinst" "$root/DEBIAN/prerm"
    fi
    find "$root" -exec touch --no-dereference -d "@$SOURCE_DATE_EPOCH" {} +
    package_arch=$(sed -n 's/^Architecture: //p' "$root/DEBIAN/control") # amd64, or all
    dpkg-deb --root-owner-group -Zxz --build "$root" \
        "$out_dir/${package}_${deb_version}_${package_arch}.deb" >/dev/null
done

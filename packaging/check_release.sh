#!/usr/bin/env bash
# Checks packaging/make_release.sh on the committed state of this checkout:
# builds the release twice, from two clones in folders of different names
# and depths, under different umasks and temporary folders, and fails,
# naming the files, unless both SHA256SUMS agree; then checks and uses what
# the first build wrote (packaging/check_artifacts.sh).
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

clone() {
    git clone --quiet --no-checkout "$source_dir" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
}
release() { # CLONE OUT_DIR
    local started=$SECONDS
    "$1/packaging/make_release.sh" "$2"
    echo "make_release.sh took $((SECONDS - started)) s"
}

first=$work_dir/first/tavbmp
step "release from the first clone ($first)"
clone "$first"
release "$first" "$dist"

second=$work_dir/second/in/a/deeper/folder/tavbmp-elsewhere
step "release from the second clone ($second)"
(
    umask 077
    clone "$second"
    mkdir -p "$work_dir/second/tmp"
    TMPDIR=$work_dir/second/tmp release "$second" "$dist-second"
)

if ! cmp -s "$dist/SHA256SUMS" "$dist-second/SHA256SUMS"; then
    diff "$dist/SHA256SUMS" "$dist-second/SHA256SUMS" || true
    fail "the two builds differ in: $(sort "$dist/SHA256SUMS" "$dist-second/SHA256SUMS" |
        uniq -u | awk '{ print $2 }' | sort -u | tr '\n' ' ')"
fi
echo "both builds wrote the same bytes"

"$source_dir/packaging/check_artifacts.sh" "$dist" "$work_dir/artifacts" "$commit"
echo "release checked: $(wc -l <"$dist/SHA256SUMS") artifacts, built twice with the same bytes"

#!/usr/bin/env bash
# Makes 32-bit x86 Linux programs (the loader of 32-bit Wine) runnable on a
# machine whose kernel refuses them, by handing them to QEMU's user-mode
# emulator through binfmt_misc. Does nothing where they already run.
#
# QEMU 7.2 (Debian 12) cannot host Wine: it ignores Wine's requests for
# memory at fixed addresses. QEMU 9 and later can; Debian's backports carry it.
set -euo pipefail

runs_32_bit() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

if runs_32_bit; then
    exit 0
fi
echo "This kernel does not run 32-bit x86 programs; setting up QEMU user-mode emulation."

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
fi

emulator=/usr/bin/qemu-i386
qemu_major() { "$emulator" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\).*/\1/p'; }
if [ "$(qemu_major)" = "" ] || [ "$(qemu_major)" -lt 9 ]; then
    backports=/etc/apt/sources.list.d/bookworm-backports.sources
    if [ ! -f "$backports" ]; then
        # The same Debian archive the machine already uses, its backports suite.
        archive=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
        if [ -z "$archive" ]; then
            archive=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm main.*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
        fi
        [ -n "$archive" ] || { echo "no Debian archive found in the apt sources" >&2; exit 1; }
        printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$archive" >"$backports"
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user
fi

# ELF, 32-bit, little-endian, x86 executables and shared objects. The F flag
# opens the emulator now, so it serves every later process.
if [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$emulator"':F' \
        >"$binfmt/register"
fi

if ! runs_32_bit; then
    echo "32-bit x86 programs still do not run" >&2
    exit 1
fi
echo "32-bit x86 programs now run through $emulator ($("$emulator" --version | head -n 1))."

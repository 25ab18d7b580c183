#!/bin/sh
# Builds msvc_abi_host.c as a user of Microsoft's toolchain would, against
# the installed tree only, and runs it under Wine:
#   "$clang" --target=ARCH-pc-windows-msvc, freestanding, with PREFIX/include;
#   lld-link with its default settings (SAFESEH on 32 bits), PREFIX/lib/tavbmp.lib
#   and an import library for the KERNEL32 functions the host declares.
#   run_msvc_abi_host.sh ARCH PREFIX WORK_DIR WINE_RUN WINE_PREFIX
# Needs clang, lld-link and llvm-dlltool (Debian packages clang, lld, llvm),
# taken from $CLANG, $LLD_LINK and $LLVM_DLLTOOL when set.
set -eu
arch=$1
prefix=$2
work_dir=$3
wine_run=$4
wine_prefix=$5
here=$(cd "$(dirname "$0")" && pwd)
clang=${CLANG:-clang}
lld_link=${LLD_LINK:-lld-link}
llvm_dlltool=${LLVM_DLLTOOL:-llvm-dlltool}

rm -rf "$work_dir"
mkdir -p "$work_dir"
cd "$work_dir"

# KERNEL32's import library: on 32 bits the stdcall symbol (_WriteFile@20)
# imports the undecorated name (WriteFile); on 64 bits names are plain.
case $arch in
    i686)
        "$llvm_dlltool" -m i386 -k -d "$here/kernel32.def" -l kernel32.lib ;;
    x86_64)
        sed 's/@[0-9]*$//' "$here/kernel32.def" >kernel32_x86_64.def
        "$llvm_dlltool" -m i386:x86-64 -d kernel32_x86_64.def -l kernel32.lib ;;
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac

"$clang" --target="$arch-pc-windows-msvc" -ffreestanding -O2 -Wall -Wextra -Werror \
    -I"$prefix/include" -c "$here/msvc_abi_host.c" -o msvc_abi_host.obj
"$lld_link" /nologo /entry:host_main /subsystem:console /out:msvc_abi_host.exe \
    msvc_abi_host.obj "$prefix/lib/tavbmp.lib" kernel32.lib

# tavbmp.dll is found in PREFIX/bin, as an installed host would find it.
exec sh "$wine_run" "$wine_prefix" "$prefix/bin" ./msvc_abi_host.exe

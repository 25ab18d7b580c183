#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the test stages need and the
# machine lacks: compilers, GoogleTest, Node.js and npm, peers for
# interoperability and benchmarks, sanitizer and fuzzing runtimes, Valgrind,
# the MinGW cross compilers with 32- and 64-bit Wine for the Windows DLLs, and
# the LLVM tools for their Microsoft-format import libraries and the
# Microsoft-ABI host.
# Does nothing when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ libgtest-dev googletest libstb-dev
    libsdl2-dev libopencv-imgcodecs-dev                          # the benchmark's peers (SDL2, OpenCV)
    nlohmann-json3-dev                                           # tavbmp-info's JSON
    python3-numpy python3-pytest python3-setuptools python3-venv python3-dask python3-distributed # the Python package, its tests, dask
    python3-opencv python3-imageio                               # the Python package's peers
    python3-pil imagemagick pkg-config clang-format clang-tidy  # packaging, interop and style checks
    groff-base groff man-db                                      # the manual pages' checks
    clang libclang-rt-14-dev valgrind                            # sanitizers, fuzzing, memcheck
    g++-mingw-w64-i686 wine wine32:i386                          # the 32-bit Windows DLL under Wine
    g++-mingw-w64-x86-64-posix wine64                            # the 64-bit Windows DLL under Wine
    lld llvm                                                     # tavbmp.lib, the Microsoft-ABI host
    git dpkg-dev lintian zip unzip python3)                      # release artifacts and their check
# The Node.js stage needs node and npm, Debian's where the machine has none
# (it may have a newer Node.js from elsewhere, which the stage uses as it is).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ...) or run this script as root." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi

# Wine's 32-bit loader needs a kernel that runs 32-bit programs, or QEMU.
if [ "$(id -u)" = 0 ]; then
    tests/i386_emulation.sh
fi

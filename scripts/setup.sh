#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ libgtest-dev clang-format clang-tidy  # the Linux build and its checks
    libbenchmark-dev                                            # the micro-benchmarks
    g++-mingw-w64-x86-64-posix wine wine64                      # the Windows build, run by Wine
    bochs bochsbios vgabios isolinux syslinux-common xorriso    # the avx512 path, emulated
)
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for package in "${packages[@]}" "$@"; do
    have "$package" || need+=("$package")
done
if ((${#need[@]} > 0)); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi

#!/usr/bin/env bash
# Installs from Debian's packages whatever a task needs and is missing. Usage:
#   scripts/setup.sh              everything scripts/check.sh runs
#   scripts/setup.sh demo         only what building textparts alone takes (scripts/demo.sh)
#   scripts/setup.sh GROUP...     the groups named below, e.g. `demo fuzz`
set -euo pipefail

declare -A groups=(
    [demo]="cmake ninja-build g++"                                   # building textparts
    [tparts]="libcli11-dev nlohmann-json3-dev libssl-dev libisal-dev zlib1g-dev mandoc"  # building tparts (--json; ISA-L: recovery parts; zlib: compressed sets), its man page's lint
    [test]="libgtest-dev clang-format clang-tidy zsh fish"           # the tests and their checks, the completions' shells
    [bench]="libbenchmark-dev hyperfine jq time par2"                # the benchmarks, compare.sh (par2: beside recovery parts), peak_memory.sh
    [windows]="g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev"  # the Windows build, under Wine (zlib: tparts.exe -z)
    [vm]="bochs bochsbios vgabios isolinux syslinux-common xorriso"  # the avx512 path, emulated
    # libclang-rt-14-dev holds libFuzzer; Debian's clang only recommends it.
    [fuzz]="clang libclang-rt-14-dev"                                # the libFuzzer targets
    # The page's tests want Node 20 or later (on bookworm, NodeSource's nodejs).
    [web]="emscripten chromium nodejs"                               # the browser page
    [package]="dpkg-dev unzip"                                       # scripts/package.sh and package-check.sh
)
wanted=("$@")
((${#wanted[@]} > 0)) || wanted=(demo tparts test bench windows vm web package)

if ! command -v dpkg-query >/dev/null; then
    echo "setup.sh: not a Debian system; install the packages for: ${wanted[*]} yourself" >&2
    exit 0
fi
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
need=()
for group in "${wanted[@]}"; do
    [ -n "${groups[$group]+set}" ] || { echo "setup.sh: no group $group (${!groups[*]})" >&2; exit 2; }
    for package in ${groups[$group]}; do
        have "$package" || need+=("$package")
    done
    # Debian's npm only where Node has none: NodeSource's nodejs brings its own, which
    # Debian's would conflict with.
    if [ "$group" = web ] && ! command -v npm >/dev/null; then need+=(npm); fi
done
if ((${#need[@]} > 0)); then
    echo "Installing ${need[*]}" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi

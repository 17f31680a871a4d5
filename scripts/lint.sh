#!/usr/bin/env bash
# Formatting and static checks of the program's own sources. Needs a configured build for
# its compile commands (the release preset by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
clang-format --dry-run --Werror "${sources[@]}"
# Every translation unit but the other platform's; the tests too, where mistakes in
# fixtures hide well.
files_regex='^.*/(app|cli|codec|common|parts|settings|tests)/.*\.cpp$|^.*/platform/(file|native_posix|native_path_posix|text_mode_posix|text_scan|sha256_openssl|sha256_hex)\.cpp$'
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
    "$files_regex" >"$build/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E '^/.*: (error|warning):'
    exit 1
}

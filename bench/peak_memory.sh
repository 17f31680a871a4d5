#!/usr/bin/env bash
# Peak resident memory of the split and the join job for inputs of several sizes, measured
# by GNU time. The program streams through fixed buffers, so the figures should stay flat.
#
#   bench/peak_memory.sh [--sizes "1M 16M 256M 1G"] [--exe PATH] [--dir DIR]
#
# --sizes  the random inputs (binary units)
# --exe    a textparts executable; by default the release preset builds one
# --dir    where the scratch directory goes (/tmp); it is removed at the end
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/job_helpers.sh"

sizes='1M 16M 256M 1G' exe='' parent=/tmp
while (($#)); do
    case $1 in
        --sizes) sizes=$2 ;;
        --exe) exe=$2 ;;
        --dir) parent=$2 ;;
        *) die "unknown option $1 (see the head of this script)" ;;
    esac
    shift 2
done
require_tools /usr/bin/time numfmt cmp
exe=$(textparts_executable "$exe")

scratch=$(mktemp -d "$parent/textparts-memory.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Runs the job in directory $1 with mode digit $2 and prints its peak resident set in KiB.
peak_kib() {
    (cd "$1" && printf '%s' "$2" >_123flag_ && /usr/bin/time -f %M -o peak "$exe") ||
        die "the job in $1 failed"
    expect_status_ok "$1"
    cat "$1/peak"
}

printf '%-6s %12s %6s %6s %16s %16s\n' input bytes level parts 'split peak KiB' 'join peak KiB'
for size in $sizes; do
    bytes=$(parse_size "$size")
    level=$(size_level_for "$bytes")
    run="$scratch/$size"
    mkdir -p "$run/split/parts" "$run/join/rebuilt"
    head -c "$bytes" /dev/urandom >"$run/input.bin"
    write_split_settings "$run/split" "$level" 99 parts '..\input.bin'
    write_join_settings "$run/join" rebuilt '..\split\parts\input_bin00.txt'
    split_kib=$(peak_kib "$run/split" 8)
    join_kib=$(peak_kib "$run/join" 9)
    cmp -s "$run/input.bin" "$run/join/rebuilt/input_.bin" || die "the $size join did not rebuild the input"
    parts=$(find "$run/split/parts" -type f | wc -l)
    printf '%-6s %12s %6s %6s %16s %16s\n' "$size" "$bytes" "$level" "$parts" "$split_kib" "$join_kib"
    rm -rf "$run"
done

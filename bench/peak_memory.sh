#!/usr/bin/env bash
# Peak resident memory of the split and the join job, and of tparts split and join with and
# without --checksum, for inputs of several sizes, measured by GNU time. Both programs
# stream through fixed buffers, so the figures should stay flat.
#
#   bench/peak_memory.sh [--sizes "1M 16M 256M 1G"] [--exe PATH] [--tparts PATH] [--dir DIR]
#
# --sizes  the random inputs (binary units)
# --exe    a textparts executable; by default the release preset builds one
# --tparts a tparts executable; by default the one beside textparts in the build
# --dir    where the scratch directory goes (/tmp, or a path relative to here); it is
#          removed at the end
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/job_helpers.sh"

sizes='1M 16M 256M 1G' exe='' tparts='' parent=/tmp
while (($#)); do
    case $1 in
        --sizes) sizes=$2 ;;
        --exe) exe=$2 ;;
        --tparts) tparts=$2 ;;
        --dir) parent=$2 ;;
        *) die "unknown option $1 (see the head of this script)" ;;
    esac
    shift 2
done
require_tools /usr/bin/time numfmt cmp
exe=$(textparts_executable "$exe")
tparts=$(tparts_executable "$tparts" "$exe")

scratch=$(make_scratch "$parent" textparts-memory)
trap 'rm -rf "$scratch"' EXIT

# Runs the job in directory $1 with mode digit $2 and prints its peak resident set in KiB.
peak_kib() {
    (cd "$1" && printf '%s' "$2" >_123flag_ && /usr/bin/time -f %M -o peak "$exe") ||
        die "the job in $1 failed"
    expect_status_ok "$1"
    cat "$1/peak"
}

# Runs tparts in directory $1 with the arguments that follow and prints its peak resident
# set in KiB.
tparts_peak_kib() {
    local directory=$1
    shift
    (cd "$directory" && /usr/bin/time -f %M -o peak "$tparts" "$@") ||
        die "tparts $* in $directory failed"
    cat "$directory/peak"
}

printf '%-6s %12s %6s %6s %10s %10s %10s %10s %10s %10s\n' input bytes level parts split join \
    'tp split' '+checksum' 'tp join' '+checksum'
for size in $sizes; do
    bytes=$(parse_size "$size")
    level=$(size_level_for "$bytes")
    run="$scratch/$size"
    mkdir -p "$run/split/parts" "$run/join/rebuilt" "$run/tsplit/parts" "$run/tsum/parts" \
        "$run/tjoin" "$run/tsumjoin"
    head -c "$bytes" /dev/urandom >"$run/input.bin"
    write_split_settings "$run/split" "$level" 99 parts '..\input.bin'
    write_join_settings "$run/join" rebuilt '..\split\parts\input_bin00.txt'
    split_kib=$(peak_kib "$run/split" 8)
    join_kib=$(peak_kib "$run/join" 9)
    cmp -s "$run/input.bin" "$run/join/rebuilt/input_.bin" || die "the $size join did not rebuild the input"
    parts=$(find "$run/split/parts" -type f | wc -l)
    rm -rf "$run/split" "$run/join"

    tsize=$(tparts_size_for "$level")
    # Without the checksum split writes by default, like textparts; tsum has it.
    tsplit_kib=$(tparts_peak_kib "$run/tsplit" split -q --no-checksum -s "$tsize" -c BNCH -o parts \
        ../input.bin)
    tsum_kib=$(tparts_peak_kib "$run/tsum" split -q --checksum -s "$tsize" -c BNCH -o parts \
        ../input.bin)
    tjoin_kib=$(tparts_peak_kib "$run/tjoin" join -q ../tsplit/parts)
    cmp -s "$run/input.bin" "$run/tjoin/input_.bin" || die "the $size tparts join did not rebuild the input"
    rm -rf "$run/tsplit" "$run/tjoin"
    tsumjoin_kib=$(tparts_peak_kib "$run/tsumjoin" join -q ../tsum/parts)
    cmp -s "$run/input.bin" "$run/tsumjoin/input.bin" ||
        die "the $size tparts join with its checksum did not rebuild the input"
    printf '%-6s %12s %6s %6s %10s %10s %10s %10s %10s %10s\n' "$size" "$bytes" "$level" \
        "$parts" "$split_kib" "$join_kib" "$tsplit_kib" "$tsum_kib" "$tjoin_kib" "$tsumjoin_kib"
    rm -rf "$run"
done

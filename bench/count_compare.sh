#!/usr/bin/env bash
# The split with the size left to tparts (which counts first where the file's size can't
# decide) against the split with -s 7, for two tparts builds side by side in one hyperfine
# session: a random file and a compressible one (4 KiB random, 4 KiB of zeros, in turn).
#
#   bench/count_compare.sh --before OLD_TPARTS [--after NEW_TPARTS] [--size 256M]
#                          [--cores 12-14] [--dir /tmp] [--runs 5]
#
# --after is the tparts of the release preset by default. Every command runs under
# `taskset -c CORES`. Before timing, each build's parts are checked against the other's.
set -euo pipefail
# shellcheck source=bench/job_helpers.sh
source "$(dirname "$0")/job_helpers.sh"

before='' after='' size=256M cores='' parent=/tmp runs=5
while (($#)); do
    case $1 in
        --before) before=$2 ;;
        --after) after=$2 ;;
        --size) size=$2 ;;
        --cores) cores=$2 ;;
        --dir) parent=$2 ;;
        --runs) runs=$2 ;;
        *) die "unknown option $1" ;;
    esac
    shift 2
done
require_tools hyperfine jq numfmt cmp taskset python3
[[ -n $before ]] || die "needs --before"
before=$(realpath "$before")
after=$(realpath "${after:-$bench_root/build/release/cli/tparts}")
cores=${cores:-$(taskset -pc $$ | sed 's/.*: //')}
bytes=$(parse_size "$size")

scratch=$(make_scratch "$parent" textparts-count)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
head -c "$bytes" /dev/urandom >random.bin
python3 - "$bytes" <<'PY'
import os, sys
left = int(sys.argv[1])
with open("compressible.bin", "wb") as out:
    while left > 0:
        block = os.urandom(4096) + bytes(4096)
        out.write(block[:left])
        left -= len(block)
PY

commands=() names=()
for input in random compressible; do
    for build in before after; do
        exe=${!build}
        for way in s7 auto; do
            option=$([[ $way == s7 ]] && echo "-s 7" || echo "")
            dir="$input-$build-$way"
            mkdir -p "$dir"
            run="cd $scratch/$dir && taskset -c $cores $exe split -q --no-checksum $option -c BNCH -o parts ../$input.bin"
            (rm -rf "$dir/parts" && mkdir "$dir/parts" && eval "$run") || die "$run failed"
            names+=("$dir") commands+=("$run")
        done
    done
    for way in s7 auto; do
        diff -r "$input-before-$way/parts" "$input-after-$way/parts" >/dev/null ||
            die "the builds' parts of $input.bin with $way differ"
    done
done

arguments=()
for i in "${!commands[@]}"; do
    arguments+=(-n "${names[i]}" --prepare "rm -rf $scratch/${names[i]}/parts && mkdir $scratch/${names[i]}/parts && sync" "${commands[i]}")
done
hyperfine --style none --warmup 1 --runs "$runs" --export-json results.json "${arguments[@]}" >/dev/null

# $2 of the times of $1: median or min, the least disturbed run on a shared machine.
stat() {
    jq -r --arg name "$1" --arg stat "$2" \
        '.results[] | select(.command == $name) | if $stat == "min" then .times | min else .median end' \
        results.json
}
printf 'cores %s, %s per file, %s runs each (s)\n' "$cores" "$size" "$runs"
printf '%-13s %-7s %8s %8s %10s %8s %8s %10s\n' input build '-s 7' 'auto' 'auto/-s 7' \
    'min -s 7' 'min auto' 'min ratio'
for input in random compressible; do
    for build in before after; do
        s=$(stat "$input-$build-s7" median) a=$(stat "$input-$build-auto" median)
        ms=$(stat "$input-$build-s7" min) ma=$(stat "$input-$build-auto" min)
        printf '%-13s %-7s %8.3f %8.3f %10.2f %8.3f %8.3f %10.2f\n' "$input" "$build" "$s" "$a" \
            "$(jq -n "$a / $s")" "$ms" "$ma" "$(jq -n "$ma / $ms")"
    done
done

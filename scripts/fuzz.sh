#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with ASan and UBSan) and runs each for
# a bounded time, FUZZ_SECONDS (60 by default) apiece. Corpora, findings and logs stay in
# build/fuzz/fuzzing. Exits non-zero when any target finds a crash, a leak, a timeout or a
# broken invariant.
#
# Usage: scripts/fuzz.sh [target...]     targets: settings joiner decoder round_trip size
#                                          set_code part_name page_join checksum_line file_name
#                                          recovery_part gzip_reader
#
# The targets run the fastest code path the processor has, or the one TEXTPARTS_CODE_PATH
# names (simple, sse2, avx2, avx512); a path the processor lacks is skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

all_targets=(settings joiner decoder round_trip size set_code part_name page_join checksum_line
    file_name recovery_part gzip_reader)
targets=("$@")
((${#targets[@]} > 0)) || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
    [[ " ${all_targets[*]} " == *" $target "* ]] || {
        echo "unknown fuzz target: $target (known: ${all_targets[*]})" >&2
        exit 2
    }
done
seconds=${FUZZ_SECONDS:-60}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || {
    echo "FUZZ_SECONDS must be a positive number of seconds, not '$seconds'" >&2
    exit 2
}

scripts/setup.sh demo fuzz
cmake --preset fuzz
cmake --build --preset fuzz

build="$root/build/fuzz"
programs="$build/tests/fuzz"
work="$build/fuzzing"
rm -rf "$work/seeds" "$work/tmp"
mkdir -p "$work/tmp"
"$programs/fuzz_seeds" "$work/seeds"

# The targets make their scratch directories here, out of the way of everything else.
export TMPDIR="$work/tmp"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

failed=()
for target in "${targets[@]}"; do
    corpus="$work/corpus/$target"
    findings="$work/findings/$target"
    log="$work/$target.log"
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    echo "fuzzing $target for ${seconds}s (log: $log)"
    # Paths are absolute: the targets work in a directory of their own. The first corpus
    # directory takes what the run adds; the seeds are only read. libFuzzer's own exit code for
    # a finding is 77, the one a missing code path skips with, so findings exit with 1.
    code=0
    "$programs/fuzz_$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -error_exitcode=1 \
        -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "$work/seeds/$target" >"$log" 2>&1 || code=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
    if ((code == 77)) && [ -z "$(ls -A "$findings")" ]; then
        echo "$target: skipped, $(tail -n 1 "$log")"
        continue
    fi
    if ((code != 0)) || [ -n "$(ls -A "$findings")" ]; then
        echo "$target: FOUND SOMETHING (exit code $code) after ${runs:-an unknown number of} executions"
        tail -n 40 "$log"
        ls -l "$findings"
        failed+=("$target")
    else
        echo "$target: ${runs:-?} executions, nothing found"
    fi
done

if ((${#failed[@]} > 0)); then
    echo "fuzzing found something in: ${failed[*]}; inputs in $work/findings" >&2
    exit 1
fi

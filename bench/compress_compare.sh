#!/usr/bin/env bash
# The gzip writer's levels 1, 3, 6 and 9 against gzip -6 on a text corpus and a binary, on the
# cores kept quiet for benchmarks. Usage (after cmake --preset bench and
# cmake --build --preset bench --target compress_levels):
#   bench/compress_compare.sh [BUILD_DIR]        default build/bench
# Then tparts split -z and join against gzip and gunzip beside a plain split and join (TPARTS,
# BASELINE_TPARTS: see below). The corpora go to build/compress-corpus/ (COMPRESS_CORPUS_DIR),
# made once:
#   man.txt     every manual page on this machine, decompressed, concatenated in path order
#   libstdcxx   libstdc++.so.6 concatenated 31 times (65 MiB)
set -euo pipefail
build=${1:-build/bench}
work=${COMPRESS_CORPUS_DIR:-build/compress-corpus}
cores=${BENCH_CORES:-12-14}
mkdir -p "$work"
text=$work/man.txt
binary=$work/libstdcxx
if [ ! -s "$text" ]; then
    find /usr/share/man -name '*.gz' -type f | LC_ALL=C sort | xargs -d '\n' zcat -f >"$text"
fi
if [ ! -s "$binary" ]; then
    for _ in $(seq 31); do cat /usr/lib/x86_64-linux-gnu/libstdc++.so.6; done >"$binary"
fi

echo "### compress_levels (in memory, through the drivers)"
if [ -x "$build/bench/compress_levels" ]; then
    taskset -c "$cores" "$build/bench/compress_levels" "$text" "$binary"
else
    echo "($build/bench/compress_levels is not built: skipped)"
fi

# The fastest of three runs of a command, in seconds.
fastest() {
    local best="" start end took
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        taskset -c "$cores" "$@"
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || (($(echo "$took < $best" | bc -l))); then best=$took; fi
    done
    echo "$best"
}

echo
echo "### gzip -6 (files in the page cache, output to /dev/null)"
echo "| file | bytes | gzip -6 bytes | ratio | gzip -6 MB/s | gunzip MB/s |"
echo "|---|---|---|---|---|---|"
for file in "$text" "$binary"; do
    bytes=$(stat -c %s "$file")
    gzip -6 -c "$file" >"$work/sample.gz"
    zipped=$(stat -c %s "$work/sample.gz")
    cat "$file" "$work/sample.gz" >/dev/null
    zip_s=$(fastest sh -c "gzip -6 -c '$file' >/dev/null")
    unzip_s=$(fastest sh -c "gzip -d -c '$work/sample.gz' >/dev/null")
    printf '| %s | %s | %s | %.4f | %.1f | %.1f |\n' "$file" "$bytes" "$zipped" \
        "$(echo "$zipped / $bytes" | bc -l)" "$(echo "$bytes / 1000000 / $zip_s" | bc -l)" \
        "$(echo "$bytes / 1000000 / $unzip_s" | bc -l)"
done
rm -f "$work/sample.gz"

# tparts split -z and join of the compressed set against the two steps they stand for, and
# the cost of the 5% check on input that does not compress. TPARTS (default
# build/release/cli/tparts) is measured; BASELINE_TPARTS, when set, runs the two-step rows'
# tparts beside it (an older build, which has no -z).
tparts=${TPARTS:-build/release/cli/tparts}
baseline=${BASELINE_TPARTS:-$tparts}
random=$work/random.bin
if [ ! -s "$random" ]; then head -c $((64 << 20)) /dev/urandom >"$random"; fi
runs=$work/runs
rm -rf "$runs"
mkdir -p "$runs"
parts_of() { find "$1" -name '*[0-9][0-9].txt' | wc -l; }

echo
# One part size for every set, so that the numbers of parts compare.
size=1.5M
echo "### tparts split -z and join (cores $cores; files in the page cache; -s $size)"
echo "| file | bytes | split -z s | gzip -6 + split of .gz s | ratio | join s | tparts join + gunzip s | ratio | parts -z | parts plain | parts of gzip -6's .gz |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for file in "$text" "$binary"; do
    name=$(basename "$file")
    bytes=$(stat -c %s "$file")
    cp "$file" "$runs/$name"
    gzip -6 -c "$file" >"$runs/$name.gz"
    cat "$runs/$name" "$runs/$name.gz" >/dev/null
    one=$(fastest sh -c "rm -rf '$runs/z' && '$tparts' split -q -z -s $size -o '$runs/z' '$runs/$name'")
    two=$(fastest sh -c "rm -rf '$runs/g' && gzip -6 -c '$runs/$name' >'$runs/$name.gz' &&
        '$baseline' split -q -s $size -o '$runs/g' '$runs/$name.gz'")
    "$tparts" split -q -s $size -o "$runs/p" "$runs/$name"
    join_one=$(fastest sh -c "rm -rf '$runs/jz' && '$tparts' join -q -o '$runs/jz' '$runs/z'")
    join_two=$(fastest sh -c "rm -rf '$runs/jg' && '$baseline' join -q -o '$runs/jg' '$runs/g' &&
        gunzip -c '$runs/jg/$name.gz' >'$runs/jg/$name'")
    cmp "$runs/jz/$name" "$file"
    printf '| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %s |\n' "$name" \
        "$bytes" "$one" "$two" "$(echo "$one / $two" | bc -l)" "$join_one" "$join_two" \
        "$(echo "$join_one / $join_two" | bc -l)" "$(parts_of "$runs/z")" \
        "$(parts_of "$runs/p")" "$(parts_of "$runs/g")"
    rm -rf "$runs/z" "$runs/g" "$runs/p" "$runs/jz" "$runs/jg" "$runs/$name" "$runs/$name.gz"
done

echo
echo "### the 5% check on random bytes ($(stat -c %s "$random") bytes)"
echo "| split -z s | split s | ratio |"
echo "|---|---|---|"
cat "$random" >/dev/null
with_z=$(fastest sh -c "rm -rf '$runs/rz' && '$tparts' split -q -z -s $size -o '$runs/rz' '$random'")
plain=$(fastest sh -c "rm -rf '$runs/rp' && '$tparts' split -q -s $size -o '$runs/rp' '$random'")
printf '| %.2f | %.2f | %.3f |\n' "$with_z" "$plain" "$(echo "$with_z / $plain" | bc -l)"
rm -rf "$runs"

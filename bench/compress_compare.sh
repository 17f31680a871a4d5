#!/usr/bin/env bash
# The gzip writer's levels 1, 3, 6 and 9 against gzip -6 on a text corpus and a binary, on the
# cores kept quiet for benchmarks. Usage (after cmake --preset bench and
# cmake --build --preset bench --target compress_levels):
#   bench/compress_compare.sh [BUILD_DIR]        default build/bench
# The corpora go to build/compress-corpus/ (COMPRESS_CORPUS_DIR), made once:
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
taskset -c "$cores" "$build/bench/compress_levels" "$text" "$binary"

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

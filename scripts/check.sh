#!/usr/bin/env bash
# Builds everything and runs every test: the Linux release build with warnings as errors
# (the hot-loop suites once per code path the processor has), formatting and static checks,
# the page in headless Chromium, the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows build under Wine, and a short run of the
# benchmarks so that they keep building and working.
# Installs whatever of that is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The demo: textparts alone, which must build from a compiler and the standard library only
# (here with pkg-config and zlib out of its reach), then its split and join on the sample.
cmake --preset demo -B build/demo-alone -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=TRUE \
    -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=TRUE >/dev/null
scripts/demo.sh >/dev/null
cmake --workflow --preset release
scripts/lint.sh build/release
scripts/web-test.sh
cmake --workflow --preset asan
scripts/windows-check.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
for path in simple sse2 avx2 avx512; do
    TEXTPARTS_CODE_PATH=$path build/bench/bench/textparts_bench --input_mib=1 --benchmark_min_time=0.01 \
        >/dev/null 2>&1 || [ $? -eq 77 ]
done

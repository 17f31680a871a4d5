#!/usr/bin/env bash
# Builds everything and runs every test: the Linux release build with warnings as errors,
# formatting and static checks, the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset release
scripts/lint.sh build/release
cmake --workflow --preset asan
scripts/windows-check.sh

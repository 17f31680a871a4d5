#!/usr/bin/env bash
# Builds everything and runs every test: the release build with warnings as errors, then
# formatting and static checks.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset release
scripts/lint.sh build/release

#!/usr/bin/env bash
# Builds the page and runs its tests in headless Chromium (Debian's /usr/bin/chromium,
# driven by playwright-core from web/node_modules). The parts are held to the real textparts
# and tparts of the release preset, and the recovery parts to its recovery_faces, which are
# built here when they are missing. Screenshots go to build/web-screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/web.sh >/dev/null
if [[ ! -x build/release/textparts || ! -x build/release/cli/tparts
      || ! -x build/release/tests/cross/recovery_faces ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j6 --target textparts tparts recovery_faces >/dev/null
fi
timeout 900 node --test --test-concurrency=1 tests/web/

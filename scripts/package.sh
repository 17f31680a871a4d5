#!/usr/bin/env bash
# Makes the packages into build/packages/: the .deb from the release build and the Windows
# .zip from the mingw build, each with the page (built first by scripts/web.sh). Builds what
# is not built yet; runs no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh demo tparts windows web package
page=$(scripts/web.sh)
packages=$PWD/build/packages
for preset in release mingw; do
    cmake --preset "$preset" -DTEXTPARTS_PAGE="$page" >/dev/null
    cmake --build --preset "$preset"
    (cd "build/$preset" && cpack -B "$packages" >/dev/null)
done
rm -rf "$packages/_CPack_Packages"
ls "$packages"/*.deb "$packages"/*.zip

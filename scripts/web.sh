#!/usr/bin/env bash
# Builds the browser page (the web preset: Emscripten, then the bundler) and prints the path
# of the one self-contained HTML file to open, from disk or from any static web server.
set -euo pipefail
cd "$(dirname "$0")/.."

# Emscripten's optimizer finds its JavaScript parser (acorn) there under Debian's Node.
export NODE_PATH=/usr/share/nodejs

scripts/web-packages.sh

cmake --preset web >&2
cmake --build --preset web -j6 >&2
echo "$PWD/build/web/web/textparts.html"

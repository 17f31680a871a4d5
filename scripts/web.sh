#!/usr/bin/env bash
# Builds the browser page (the web preset: Emscripten, then the bundler) and prints the path
# of the one self-contained HTML file to open, from disk or from any static web server.
set -euo pipefail
cd "$(dirname "$0")/.."

# Emscripten's optimizer finds its JavaScript parser (acorn) there under Debian's Node.
export NODE_PATH=/usr/share/nodejs

# The bundler and the page's libraries, exactly as the lockfile pins them; again only when
# the lockfile has changed since.
if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error) >&2
    cp web/package-lock.json web/node_modules/.installed-lock.json
fi

cmake --preset web >&2
cmake --build --preset web -j6 >&2
echo "$PWD/build/web/web/textparts.html"

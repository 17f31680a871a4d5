#!/usr/bin/env bash
# Installs the page's packages into web/node_modules (the bundler and the page's libraries,
# the page's test driver, its linter and formatter) exactly as web/package-lock.json pins
# them; again only when the lockfile has changed since.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error) >&2
    cp web/package-lock.json web/node_modules/.installed-lock.json
fi

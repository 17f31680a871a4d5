#!/usr/bin/env bash
# Builds nettle's portable SHA-256 from Debian's source at the version Debian ships, with
# Emscripten at -O3 with and without 128-bit SIMD, and times it in Node (the V8 of Chromium)
# against the page's hash-wasm and OpenSSL through node:crypto: the figures of bench/README.md's
# "The page's checksum". Everything it makes goes under build/web-sha256.
#   bench/web-sha256.sh [MiB]
set -euo pipefail
cd "$(dirname "$0")/.."
nettle_version=3.8.1-2
out=build/web-sha256
tree=$(scripts/debian-source.sh nettle "$nettle_version" "$out/src")
# Emscripten's optimizer finds its JavaScript parser (acorn) there under Debian's Node.
export NODE_PATH=/usr/share/nodejs
scripts/web-packages.sh
modules=()
for flags in "-O3" "-O3 -msimd128"; do
    module="$out/nettle${flags// /}.js"
    # shellcheck disable=SC2086 # the flags are words of their own
    emcc $flags -I"$tree" "$tree/sha256.c" "$tree/sha256-compress.c" "$tree/write-be32.c" \
        -sEXPORTED_FUNCTIONS=_malloc,_nettle_sha256_init,_nettle_sha256_update,_nettle_sha256_digest \
        -sMODULARIZE=1 -sSINGLE_FILE=1 -sENVIRONMENT=node -sFILESYSTEM=0 -sINITIAL_MEMORY=16MB \
        -o "$module"
    modules+=("$module")
done
node tests/web/measure_sha256.mjs "${1:-256}" "${modules[@]}"

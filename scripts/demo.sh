#!/usr/bin/env bash
# Builds textparts and runs it the way its front end does: a split job on the bundled sample,
# then a join job on the parts it made, in a scratch directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" demo
cd "$root"
cmake --preset demo >/dev/null
cmake --build --preset demo >/dev/null
program="$root/build/demo/textparts"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/samples/sample.bmp" "$scratch/"
cd "$scratch"
mkdir parts rebuilt

show_flag() { printf '%s: exit code %s, flag file %s\n' "$1" "$2" "$(od -An -c _123flag_ | tr -s ' ')"; }

# size level 0 (30000 characters a part), part limit 99, set code DEMO
printf '0\r\n99\r\nDEMO\r\nparts\r\nsample.bmp\r\n' >file.ini
printf '8' >_123flag_
code=0; "$program" || code=$?
show_flag "split" "$code"
ls -l parts
printf 'header of the first part: %s\n' "$(head -c 19 parts/sample_bmp00.txt)"

printf '0\r\n99\r\nDEMO\r\nrebuilt\r\nparts\\sample_bmp00.txt\r\n' >file.ini
printf '9' >_123flag_
code=0; "$program" || code=$?
show_flag "join" "$code"
ls -l rebuilt
if cmp -s sample.bmp rebuilt/sample_.bmp; then
    echo "rebuilt/sample_.bmp equals the original sample.bmp, byte for byte"
else
    echo "rebuilt file differs from the original" >&2
    exit 1
fi

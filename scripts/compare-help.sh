#!/usr/bin/env bash
# Compares what two tparts executables say for the help of every command and for the usage
# errors the parser and the commands' own checks find: output, errors and exit codes, byte
# for byte. For a change to the command line's set-up that must leave all of it as it was:
#   scripts/compare-help.sh OLD/cli/tparts build/release/cli/tparts
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 OLD_TPARTS NEW_TPARTS" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
say() {
    local tparts=$1 out=$2
    mkdir -p "$out"
    local case=0
    while IFS= read -r line; do
        read -r -a arguments <<<"$line"
        case=$((case + 1))
        # Run in an empty directory, so that no usage case finds a file.
        (cd "$scratch/empty" && "$tparts" "${arguments[@]}" >"$out/$case.out" 2>"$out/$case.err"
            echo $? >"$out/$case.rc") || true
        echo "$line" >"$out/$case.line"
    done <<'CASES'
--help
--help-all
--version

bogus
split --help
join --help
info --help
verify --help
split
join
info
verify
split --nope x
join --nope x
split -s 8 x
split -s 0.1k x
split -n 0 x
split -n 101 x
split -c ab x
split -
split --name a/b x
split --checksum --no-checksum x
join -o d --stdout x
join --output f --stdout x
info -q --progress
CASES
}
mkdir -p "$scratch/empty"
say "$(realpath "$1")" "$scratch/old"
say "$(realpath "$2")" "$scratch/new"
if diff -r "$scratch/old" "$scratch/new"; then
    lines=("$scratch"/old/*.line)
    echo "the same: ${#lines[@]} command lines"
else
    exit 1
fi

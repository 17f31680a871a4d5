# Shared by compare.sh and peak_memory.sh: building or finding textparts, and driving it the
# way its front end does (file.ini, the mode digit in _123flag_, no arguments).
# shellcheck shell=bash

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

die() {
    printf '%s: %s\n' "$(basename "$0")" "$*" >&2
    exit 1
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || die "needs $tool (Debian: apt-get install -y ${tool_packages[$tool]:-$tool})"
    done
}
declare -A tool_packages=([/usr/bin/time]=time [numfmt]=coreutils [jq]=jq [hyperfine]=hyperfine)

# Bytes from a size such as 256M, 1G or 1048576 (binary units).
parse_size() {
    numfmt --from=iec "$1" 2>/dev/null || die "not a size: $1"
}

# The executable given, or the one the release preset builds.
textparts_executable() {
    if [[ -n $1 ]]; then
        [[ -x $1 ]] || die "not an executable: $1"
        realpath "$1"
        return
    fi
    cmake --preset release -S "$bench_root" >/dev/null
    cmake --build --preset release --target textparts >/dev/null
    printf '%s\n' "$bench_root/build/release/textparts"
}

# The tparts executable given as $1, or the one beside textparts $2 in its build.
tparts_executable() {
    local tparts=${1:-$(dirname "$2")/cli/tparts}
    [[ -x $tparts ]] || die "no tparts executable at $tparts (build it, or give --tparts)"
    realpath "$tparts"
}

# A new scratch directory named $2.XXXXXX under directory $1, by its absolute path: the jobs
# run in directories of their own, so a relative one would lead elsewhere.
make_scratch() {
    local parent
    if ! parent=$(realpath "$1" 2>/dev/null) || [[ ! -d $parent ]]; then
        die "no directory $1 for the scratch files"
    fi
    mktemp -d "$parent/$2.XXXXXX"
}

# Settings of a split job in directory $1: size level $2, part limit $3, output directory
# $4, input file $5 (paths in the program's backslash form).
write_split_settings() {
    printf '%s\r\n%s\r\nBNCH\r\n%s\r\n%s\r\n' "$2" "$3" "$4" "$5" >"$1/file.ini"
}

# Settings of a join job in directory $1: output directory $2, first part $3.
write_join_settings() {
    printf '0\r\n0\r\n\r\n%s\r\n%s\r\n' "$2" "$3" >"$1/file.ini"
}

# Fails unless the job that ran in directory $1 left status 0: the three bytes 0 CR LF.
expect_status_ok() {
    local flag
    flag=$(od -An -tx1 "$1/_123flag_" | tr -d ' \n')
    [[ $flag == 300d0a ]] || die "the job in $1 left the flag file as ${flag:-empty}, not status 0"
}

# Size level 7 (parts of 5000000 characters) while a set of $1 input bytes fits into the
# part limit of 99, level 9 (500000000) beyond, as a front end would choose.
size_level_for() {
    local groups=$((($1 + 2) / 3))
    local packed=$((groups * 4 + 1))
    if ((packed / 5000000 < 99)); then echo 7; else echo 9; fi
}

# What tparts takes for size level $1 in -s: a level up to 7, the number of characters
# beyond (level 9 is 500000000).
tparts_size_for() {
    case $1 in
        9) echo 500M ;;
        *) echo "$1" ;;
    esac
}

file_size() {
    stat -c %s "$1"
}

# The sum of the sizes of the files given.
total_size() {
    stat -c %s "$@" | awk '{ total += $1 } END { print total + 0 }'
}

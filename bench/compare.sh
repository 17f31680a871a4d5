#!/usr/bin/env bash
# End to end: the split and join jobs of textparts against base64 with split/cat, and against
# an I/O floor that moves the same bytes as each job without computing anything; and tparts
# split and join (with and without --checksum) against a floor of their own, which has no
# work file to move; split --recovery 10% beside the plain split and par2 create -r10 over the
# same parts, and the join, verify and repair of that set whole and with one data part lost,
# with the peak resident memory of split --recovery at levels 5, 6 and 7 and of the join with
# a lost part. Runs all alternately in one session and prints the medians and ratios.
#
#   bench/compare.sh [--size 256M] [--exe PATH] [--tparts PATH] [--before PATH] [--dir DIR]
#                    [--rounds 3] [--runs 3] [--warmup 1] [--json-out DIR]
#
# --size     the random input file (binary units: 64M, 1G)
# --exe      a textparts executable; by default the release preset builds one
# --tparts   a tparts executable; by default the one beside textparts in the build
# --before   another tparts (an older build) timed in the same rounds, split -s 7 and join,
#            and split --recovery 10% (its recovery parts held to this build's)
# --dir      where the scratch directory goes (/tmp, or a path relative to here); it is
#            removed at the end
# --rounds   hyperfine sessions per job; each round runs every command --runs times after
#            --warmup runs, and every other round takes the commands in reverse order
# --json-out keep hyperfine's JSON exports there
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/job_helpers.sh"

size=256M exe='' tparts='' before='' parent=/tmp rounds=3 runs=3 warmup=1 json_out=''
while (($#)); do
    case $1 in
        --size) size=$2 ;;
        --exe) exe=$2 ;;
        --tparts) tparts=$2 ;;
        --before) before=$(realpath "$2") ;;
        --dir) parent=$2 ;;
        --rounds) rounds=$2 ;;
        --runs) runs=$2 ;;
        --warmup) warmup=$2 ;;
        --json-out) json_out=$2 ;;
        *) die "unknown option $1 (see the head of this script)" ;;
    esac
    shift 2
done
require_tools hyperfine jq numfmt base64 split cmp taskset par2 /usr/bin/time
# The script works in its scratch directory: paths given relative to here go in whole.
[[ -z $json_out ]] || json_out=$(realpath -m "$json_out")
bytes=$(parse_size "$size")
exe=$(textparts_executable "$exe")
tparts=$(tparts_executable "$tparts" "$exe")

# The one core: the first this script may run on (taskset -c 12-13 bench/compare.sh keeps
# every command, the one-core runs too, on those cores).
one_core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
echo "on processors $(taskset -pc $$ | sed 's/.*: //') ($(nproc) to run on); one core: $one_core" >&2

scratch=$(make_scratch "$parent" textparts-compare)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir -p split/parts join peer floor results tsplit/parts tsum/parts tjoin tsumjoin tfloor/parts \
    tone/parts tcount/parts tauto/parts tbefore/parts trecovery/parts tpar2/parts \
    rintact rlost rjoin rjoinlost rrepair rpeak
echo "generating $size ($bytes bytes) of random input in $scratch" >&2
head -c "$bytes" /dev/urandom >input.bin

# Level 7 and a limit of 99 make parts of 5000000 characters, as split -b 5000000 does.
write_split_settings split 7 99 parts '..\input.bin'
write_join_settings join rebuilt '..\split\parts\input_bin00.txt'

# One checked run of each job, which also gives the byte counts the floor mirrors.
(cd split && printf 8 >_123flag_ && "$exe") || die "the split job failed"
expect_status_ok split
mkdir -p join/rebuilt
(cd join && printf 9 >_123flag_ && "$exe") || die "the join job failed"
expect_status_ok join
cmp -s input.bin join/rebuilt/input_.bin || die "the join job did not rebuild the input"
(cd peer && base64 -w0 ../input.bin >tmp && base64 -d tmp | cmp -s - ../input.bin) ||
    die "base64 did not round-trip"

input_bytes=$bytes
work_bytes=$(file_size split/_temp_)
part_files=(split/parts/*)
part_count=${#part_files[@]}
parts_bytes=$(total_size "${part_files[@]}")
# Each job reads and writes these bytes (N input, W work file, P all parts):
#   split: reads N (input) and W (work file), writes W (work file) and P (parts)
#   join:  reads P (parts) and W (work file), writes W (work file) and N (rebuilt file)
# The floor moves the same bytes and computes nothing. dd copies in blocks of the program's
# chunk size, 200000 bytes, through user space as the program does (head -c would take
# 8 KiB at a time, three times slower here). The floor's work file is made W bytes long
# with zeros from /dev/zero, which cost no file read, and a dd that skips to an offset
# reads only what follows it. The floor writes one file where the jobs write the parts, and
# joins the parts with cat (one dd per part would cost more in process starts; cat copies
# file to file inside the kernel, somewhat faster than a read and a write).
copy() { # copy SOURCE [count=BYTES | skip=BYTES], onto standard output
    local flag=''
    [[ ${2:-} == count=* ]] && flag=' iflag=count_bytes'
    [[ ${2:-} == skip=* ]] && flag=' iflag=skip_bytes'
    printf 'dd if=%s bs=200000 %s%s status=none' "$1" "${2:-}" "$flag"
}
gap() { echo $(($1 > $2 ? $1 - $2 : 0)); }
floor_split="{ $(copy ../input.bin); $(copy /dev/zero count="$(gap "$work_bytes" "$input_bytes")"); } >tmp &&
 $(copy tmp count="$parts_bytes") >parts/all && $(copy tmp skip="$parts_bytes") >/dev/null"
floor_join="{ cat ../split/parts/*; $(copy /dev/zero count="$(gap "$work_bytes" "$parts_bytes")"); } >joined &&
 $(copy joined count="$input_bytes") >out && $(copy joined skip="$input_bytes") >/dev/null"

# tparts moves no work file: split reads N and writes P; join reads P and writes N. Its floor
# reads N once and writes P, or reads P and writes N. With -s 7 the size of the input alone
# shows that the set fits; with the size left to tparts it splits at the size the input's
# size points to and confirms it from the parts (random input is read once), or else counts
# first, reading N twice: a second floor reads N twice. tparts also runs held to one core
# (taskset -c $one_core), its speed without the threads. Like textparts, these splits write no
# checksum (--no-checksum, since tparts writes one by default); tparts_checksum does.
(cd tsplit && "$tparts" split -q --no-checksum -s 7 -c BNCH -o parts ../input.bin) ||
    die "tparts split failed"
for part in split/parts/*; do
    cmp -s "$part" "tsplit/parts/${part##*/}" || die "tparts split differs from textparts"
done
(cd tauto && "$tparts" split -q --no-checksum -c BNCH -o parts ../input.bin) ||
    die "tparts split (auto) failed"
for part in split/parts/*; do
    cmp -s "$part" "tauto/parts/${part##*/}" || die "tparts split with the size left to it differs"
done
(cd tsum && "$tparts" split -q --checksum -s 7 -c BNCH -o parts ../input.bin) || die "tparts --checksum failed"
(cd tjoin && "$tparts" join -q ../split/parts/input_bin00.txt) || die "tparts join failed"
cmp -s input.bin tjoin/input_.bin || die "tparts join did not rebuild the input"
(cd tsumjoin && "$tparts" join -q ../tsum/parts) || die "tparts join with a checksum failed"
# Recovery parts: split --recovery 10% (level 7, so 71 parts and 8 recovery parts here)
# against the plain split, and par2 create -r10 (10% redundancy) over the same data parts.
(cd trecovery && "$tparts" split -q --no-checksum -s 7 --recovery 10% -c BNCH -o parts ../input.bin) ||
    die "tparts split --recovery failed"
for part in tsplit/parts/*; do
    cmp -s "$part" "trecovery/parts/${part##*/}" || die "split --recovery changed the data parts"
done
cp tsplit/parts/*.txt tpar2/parts/
# The set with its recovery parts, whole and with one data part from the middle gone, for the
# join, verify and repair rows; the repair writes that part back into a directory of its own.
lost_part=input_bin35.txt
cp trecovery/parts/*.txt rintact/
cp trecovery/parts/*.txt rlost/
rm rlost/"$lost_part"
(cd rjoin && "$tparts" join -q ../rintact) || die "tparts join of the set with recovery parts failed"
cmp -s input.bin rjoin/input.bin || die "tparts join of the set with recovery parts did not rebuild the input"
(cd rjoinlost && "$tparts" join -q ../rlost) || die "tparts join with a lost part failed"
cmp -s input.bin rjoinlost/input.bin || die "tparts join with a lost part did not rebuild the input"
"$tparts" verify -q rintact || die "tparts verify called the set with recovery parts unsound"
status=0
"$tparts" verify -q rlost || status=$?
((status == 1)) || die "tparts verify with a lost part ended with $status, not 1"
(cd rrepair && mkdir out && "$tparts" repair -q -o out ../rlost) || die "tparts repair failed"
if [[ $(ls rrepair/out) != "$lost_part" ]] || ! cmp -s rrepair/out/"$lost_part" tsplit/parts/"$lost_part"; then
    die "tparts repair did not write exactly the lost part"
fi
# Peak resident memory (GNU time, as peak_memory.sh takes it) of split --recovery 10% at
# levels 5, 6 and 7 (1400000, 3000000 and 5000000 characters a part), each over as much of
# the input as 72 parts hold at that level (the whole input at level 7: 71 parts), and of the
# join with a lost part.
recovery_peaks=()
for level in 5:1400000 6:3000000 7:5000000; do
    characters=${level#*:} level=${level%:*}
    take=$((characters * 3 * 72 / 4))
    ((take < bytes)) || take=$bytes
    rm -rf rpeak/parts && mkdir rpeak/parts
    head -c "$take" input.bin >rpeak/input.bin
    (cd rpeak && /usr/bin/time -f %M -o peak "$tparts" split -q --no-checksum -s "$level" \
        --recovery 10% -c BNCH -o parts input.bin) || die "tparts split -s $level --recovery failed"
    recovery_peaks+=("level $level ($take bytes, $(find rpeak/parts -name 'input_bin[0-9][0-9].txt' | wc -l) parts, $(find rpeak/parts -name '*.r[0-9]*' | wc -l) recovery parts): $(cat rpeak/peak)")
done
rm -rf rpeak/parts rpeak/input.bin
(cd rjoinlost && rm -f input.bin && /usr/bin/time -f %M -o peak "$tparts" join -q ../rlost) ||
    die "tparts join with a lost part failed"
recovery_peaks+=("level 7, the join with a lost part: $(cat rjoinlost/peak)")
tfloor_split="$(copy ../input.bin) >/dev/null && $(copy /dev/zero count="$parts_bytes") >parts/all"
tfloor_count_split="$(copy ../input.bin) >/dev/null && $tfloor_split"
tfloor_join="cat ../split/parts/* >/dev/null && $(copy /dev/zero count="$input_bytes") >out"

# One run of each floor, checked to write the byte counts it stands for.
(cd floor && mkdir -p parts && sh -c "$floor_split" && sh -c "$floor_join") || die "the floor failed"
[[ $(file_size floor/tmp) == "$work_bytes" && $(file_size floor/parts/all) == "$parts_bytes" &&
    $(file_size floor/joined) == "$work_bytes" && $(file_size floor/out) == "$input_bytes" ]] ||
    die "the floor wrote other byte counts than the jobs"

# The commands run in a shell of their own: paths go in quoted.
q_scratch=$(printf '%q' "$scratch") q_exe=$(printf '%q' "$exe") q_tparts=$(printf '%q' "$tparts")

# Every timed run starts from files removed and written back to disk, so no run pays for
# the writeback of the one before it.
# shellcheck disable=SC2034 # run_round reads these through namerefs
{
    names_split=(textparts peer floor tparts tparts_checksum tparts_floor tparts_one_core
        tparts_count_floor tparts_auto tparts_recovery par2)
    prepare_split=(
        "cd $q_scratch/split && rm -rf parts _temp_ && mkdir parts && printf 8 >_123flag_ && sync"
        "cd $q_scratch/peer && rm -rf parts tmp && mkdir parts && sync"
        "cd $q_scratch/floor && rm -rf parts tmp && mkdir parts && sync"
        "cd $q_scratch/tsplit && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/tsum && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/tfloor && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/tone && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/tcount && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/tauto && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/trecovery && rm -rf parts && mkdir parts && sync"
        "cd $q_scratch/tpar2/parts && rm -f ./*.par2 && sync"
    )
    commands_split=(
        "cd $q_scratch/split && $q_exe"
        "cd $q_scratch/peer && base64 -w0 ../input.bin >tmp && split -b 5000000 tmp parts/x"
        "cd $q_scratch/floor && $floor_split"
        "cd $q_scratch/tsplit && $q_tparts split -q --no-checksum -s 7 -c BNCH -o parts ../input.bin"
        "cd $q_scratch/tsum && $q_tparts split -q --checksum -s 7 -c BNCH -o parts ../input.bin"
        "cd $q_scratch/tfloor && $tfloor_split"
        "cd $q_scratch/tone && taskset -c $one_core $q_tparts split -q --no-checksum -s 7 -c BNCH -o parts ../input.bin"
        "cd $q_scratch/tcount && $tfloor_count_split"
        "cd $q_scratch/tauto && $q_tparts split -q --no-checksum -c BNCH -o parts ../input.bin"
        "cd $q_scratch/trecovery && $q_tparts split -q --no-checksum -s 7 --recovery 10% -c BNCH -o parts ../input.bin"
        "cd $q_scratch/tpar2/parts && par2 create -qq -r10 set.par2 ./*.txt"
    )
    names_join=(textparts peer floor tparts tparts_checksum tparts_floor tparts_one_core
        recovery_join recovery_join_lost recovery_verify recovery_verify_lost recovery_repair)
    prepare_join=(
        "cd $q_scratch/join && rm -rf rebuilt _temp_ && mkdir rebuilt && printf 9 >_123flag_ && sync"
        "cd $q_scratch/peer && rm -f joined out && sync"
        "cd $q_scratch/floor && rm -f joined out && sync"
        "cd $q_scratch/tjoin && rm -f input_.bin && sync"
        "cd $q_scratch/tsumjoin && rm -f input.bin && sync"
        "cd $q_scratch/tfloor && rm -f out && sync"
        "cd $q_scratch/tone && rm -f input_.bin && sync"
        "cd $q_scratch/rjoin && rm -f input.bin && sync"
        "cd $q_scratch/rjoinlost && rm -f input.bin && sync"
        "sync"
        "sync"
        "cd $q_scratch/rrepair && rm -rf out && mkdir out && sync"
    )
    commands_join=(
        "cd $q_scratch/join && $q_exe"
        "cd $q_scratch/peer && cat parts/x* >joined && base64 -d joined >out"
        "cd $q_scratch/floor && $floor_join"
        "cd $q_scratch/tjoin && $q_tparts join -q ../split/parts/input_bin00.txt"
        "cd $q_scratch/tsumjoin && $q_tparts join -q ../tsum/parts"
        "cd $q_scratch/tfloor && $tfloor_join"
        "cd $q_scratch/tone && taskset -c $one_core $q_tparts join -q ../split/parts/input_bin00.txt"
        "cd $q_scratch/rjoin && $q_tparts join -q ../rintact"
        "cd $q_scratch/rjoinlost && $q_tparts join -q ../rlost"
        "$q_tparts verify -q $q_scratch/rintact"
        "$q_tparts verify -q $q_scratch/rlost; test \$? = 1"
        "cd $q_scratch/rrepair && $q_tparts repair -q -o out ../rlost"
    )
}

if [[ -n $before ]]; then
    q_before=$(printf '%q' "$before")
    names_split+=(tparts_before)
    prepare_split+=("cd $q_scratch/tbefore && rm -rf parts && mkdir parts && sync")
    commands_split+=("cd $q_scratch/tbefore && $q_before split -q --no-checksum -s 7 -c BNCH -o parts ../input.bin")
    # The older build's split --recovery too, whose recovery parts must be this one's.
    mkdir -p tbrecovery/parts
    (cd tbrecovery && "$before" split -q --no-checksum -s 7 --recovery 10% -c BNCH -o parts ../input.bin) ||
        die "the older tparts' split --recovery failed"
    diff -r -q trecovery/parts tbrecovery/parts >/dev/null ||
        die "the older tparts' split --recovery made other parts than this one"
    names_split+=(tparts_before_recovery)
    prepare_split+=("cd $q_scratch/tbrecovery && rm -rf parts && mkdir parts && sync")
    commands_split+=("cd $q_scratch/tbrecovery && $q_before split -q --no-checksum -s 7 --recovery 10% -c BNCH -o parts ../input.bin")
    names_join+=(tparts_before)
    prepare_join+=("cd $q_scratch/tbefore && rm -f input_.bin && sync")
    commands_join+=("cd $q_scratch/tbefore && $q_before join -q ../split/parts/input_bin00.txt")
fi

# Runs round $2 of job $1: its commands, in reverse order every other round.
run_round() {
    local job=$1 round=$2 order=() arguments=() i
    local -n names=names_$job prepare=prepare_$job commands=commands_$job
    for i in "${!names[@]}"; do
        if ((round % 2 == 0)); then order=("$i" "${order[@]}"); else order+=("$i"); fi
    done
    for i in "${order[@]}"; do
        arguments+=(-n "${names[i]}" --prepare "${prepare[i]}" "${commands[i]}")
    done
    hyperfine --style none --warmup "$warmup" --runs "$runs" \
        --export-json "results/$job-$round.json" "${arguments[@]}"
}

# The split job's parts and the peer's must stay for the join rounds: all split rounds
# come first.
for job in split join; do
    for ((round = 1; round <= rounds; round++)); do
        echo "$job: round $round of $rounds" >&2
        run_round "$job" "$round"
    done
    expect_status_ok "$job"
done
cmp -s input.bin join/rebuilt/input_.bin || die "the last join did not rebuild the input"
cmp -s input.bin peer/out || die "the last base64 -d did not rebuild the input"

# The median of all timed runs of command $2 in the rounds of job $1, in seconds.
median() {
    jq -r --arg name "$2" '.results[] | select(.command == $name) | .times[]' \
        results/"$1"-*.json | sort -g | awk '{ t[NR] = $1 }
        END { print (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }'
}

printf '\ninput %s random (%s bytes); work file %s bytes; %s parts, %s bytes\n' \
    "$size" "$input_bytes" "$work_bytes" "$part_count" "$parts_bytes"
printf 'bytes read and written: split job and floor %s and %s, join job and floor %s and %s\n' \
    "$((input_bytes + work_bytes))" "$((work_bytes + parts_bytes))" \
    "$((parts_bytes + work_bytes))" "$((work_bytes + input_bytes))"
printf '%s rounds x %s runs (after %s warmup) per command; medians in seconds\n\n' \
    "$rounds" "$runs" "$warmup"
printf '%-6s %10s %10s %10s %9s %10s\n' job textparts peer floor job/peer job/floor
for job in split join; do
    t=$(median "$job" textparts) p=$(median "$job" peer) f=$(median "$job" floor)
    awk -v job="$job" -v t="$t" -v p="$p" -v f="$f" \
        'BEGIN { printf "%-6s %10.3f %10.3f %10.3f %9.2f %10.2f\n", job, t, p, f, t / p, t / f }'
done
printf '\n%-6s %10s %10s %10s %10s %13s %12s %12s\n' job tparts +checksum 'one core' floor \
    textparts/tp tp/floor sum/tparts
for job in split join; do
    t=$(median "$job" textparts) n=$(median "$job" tparts) c=$(median "$job" tparts_checksum)
    o=$(median "$job" tparts_one_core) f=$(median "$job" tparts_floor)
    awk -v job="$job" -v t="$t" -v n="$n" -v c="$c" -v o="$o" -v f="$f" 'BEGIN {
        printf "%-6s %10.3f %10.3f %10.3f %10.3f %13.2f %12.2f %12.2f\n",
            job, n, c, o, f, t / n, n / f, c / n }'
done
f=$(median split tparts_count_floor) a=$(median split tparts_auto) s=$(median split tparts)
awk -v a="$a" -v f="$f" -v s="$s" 'BEGIN {
    printf "split with the size left to tparts: %.3f s, against -s 7 %.2f; against a floor\n", a, a / s
    printf "reading the input twice, as a count first does: %.3f s, tparts/floor %.2f\n", f, a / f }'
r=$(median split tparts_recovery) n=$(median split tparts) p=$(median split par2)
awk -v r="$r" -v n="$n" -v p="$p" 'BEGIN {
    printf "split --recovery 10%%: %.3f s, %.2f x the split without it (%.3f s); par2 create -r10\n", r, r / n, n
    printf "over the same parts: %.3f s, %.1f x split --recovery\n", p, p / r }'
j=$(median join recovery_join) l=$(median join recovery_join_lost) v=$(median join recovery_verify)
w=$(median join recovery_verify_lost) e=$(median join recovery_repair)
awk -v j="$j" -v l="$l" -v v="$v" -v w="$w" -v e="$e" 'BEGIN {
    printf "the set with recovery parts: join %.3f s, with one data part lost %.3f s (%.2f x);\n", j, l, l / j
    printf "verify %.3f s, with one lost %.3f s; repair of the lost part %.3f s\n", v, w, e }'
printf 'peak resident memory (KiB), split --recovery 10%% at %s\n' "${recovery_peaks[@]}"
if [[ -n $before ]]; then
    printf '\n%-6s %10s %10s %13s\n' job before tparts before/tparts
    for job in split join; do
        b=$(median "$job" tparts_before) n=$(median "$job" tparts)
        awk -v job="$job" -v b="$b" -v n="$n" \
            'BEGIN { printf "%-6s %10.3f %10.3f %13.2f\n", job, b, n, b / n }'
    done
    b=$(median split tparts_before_recovery) r=$(median split tparts_recovery)
    awk -v b="$b" -v r="$r" \
        'BEGIN { printf "%-6s %10.3f %10.3f %13.2f\n", "split --recovery 10%", b, r, b / r }'
fi
if [[ -n $json_out ]]; then
    mkdir -p "$json_out"
    cp results/*.json "$json_out/"
fi

#!/usr/bin/env bash
# Runs a shell's completion for tparts in that shell and checks that it offers every command
# and every option that `tparts --help` and `tparts COMMAND --help` show, so that the scripts
# in completions/ can't fall behind the program. Usage:
#   check_completions.sh bash|zsh|fish TPARTS COMPLETIONS_DIR
# Exits 77 (skipped) when the shell is not installed.
set -euo pipefail
shell=$1 tparts=$(realpath "$2") completions=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
command -v "$shell" >/dev/null || { echo "$shell is not installed" >&2; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir somedir && : >somefile.bin

# The commands, and each help's options ("-o,--output-dir TEXT" gives -o and --output-dir).
commands=$("$tparts" --help | awk '/^Subcommands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }')
options_of() {
    "$tparts" "$@" --help | awk '/^Options:/ { on = 1; next } /^$/ { on = 0 }
        on && $1 ~ /^-/ { n = split($1, names, ","); for (i = 1; i <= n; ++i) print names[i] }'
}
[ -n "$commands" ] || { echo "no commands in tparts --help" >&2; exit 1; }

# Each line to complete, and the words its completion must offer.
lines=("tparts " "tparts -" "tparts --")
declare -A wanted=(["tparts "]=$commands ["tparts -"]=$(options_of) ["tparts --"]="")
for command in $commands; do
    lines+=("tparts $command -" "tparts $command --" "tparts $command ")
    wanted["tparts $command -"]=$(options_of "$command")
    wanted["tparts $command --"]=""
    wanted["tparts $command "]=somefile.bin  # the files it takes
done
lines+=("tparts split --size " "tparts split -o ")
wanted["tparts split --size "]="auto 0 1 2 3 4 5 6 7"
wanted["tparts split -o "]=somedir

# Prints each line's candidates, then "=== LINE".
candidates() {
    case $shell in
    bash)
        bash --norc --noprofile -c '
            source "$1/tparts.bash"; shift
            registered=$(complete -p tparts) || exit 3
            function=${registered#*-F }; function=${function%% *}
            for line; do
                read -ra COMP_WORDS <<<"$line"
                [[ $line == *" " ]] && COMP_WORDS+=("")
                COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
                COMPREPLY=()
                "$function" tparts "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
                printf "%s\n" "${COMPREPLY[@]}"
                echo "=== $line"
            done' _ "$completions" "${lines[@]}"
        ;;
    fish)
        # shellcheck disable=SC2016 # fish expands these itself
        fish --no-config -c 'source $argv[1]/tparts.fish
            for line in $argv[2..]
                complete -C "$line" | string replace -r "\t.*" ""
                echo "=== $line"
            end' "$completions" "${lines[@]}"
        ;;
    zsh)
        zsh -f "$here/zsh_candidates.zsh" "$completions" "$scratch/zsh.out" "${lines[@]}" >/dev/null
        cat "$scratch/zsh.out"
        ;;
    esac
}

declare -A offered=()
pending=""
while IFS= read -r candidate; do
    if [[ $candidate == "=== "* ]]; then
        offered["${candidate#=== }"]=$pending
        pending=""
    else
        pending+=" ${candidate%/}"
    fi
done < <(candidates)

failures=0
# What "-" and "--" offer together must hold every option.
for line in "${lines[@]}"; do
    [[ $line == *" --" ]] && continue
    got="${offered[$line]-}"
    [[ $line == *" -" ]] && got+=" ${offered[${line}-]-}"
    [ -n "${offered[$line]+set}" ] || { echo "$shell: no answer for '$line'" >&2; failures=1; }
    for word in ${wanted[$line]}; do
        [[ " $got " == *" $word "* ]] && continue
        echo "$shell: '$line<TAB>' does not offer $word (offered:$got)" >&2
        failures=1
    done
done
exit $failures

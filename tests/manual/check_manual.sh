#!/usr/bin/env bash
# Checks the manual page: mandoc's lint finds nothing, its sections are those a manual page
# has, in order, and it names every command and option that tparts --help and
# tparts COMMAND --help show, so that it can't fall behind the program. Usage:
#   check_manual.sh TPARTS MANUAL_PAGE
# Exits 77 (skipped) without mandoc.
set -euo pipefail
tparts=$1 page=$2
command -v mandoc >/dev/null || { echo "mandoc is not installed" >&2; exit 77; }
mandoc -T lint -W warning "$page"

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr '\n' ',')
expected="NAME,SYNOPSIS,DESCRIPTION,COMMANDS,OPTIONS,EXIT STATUS,EXAMPLES,FILES,SEE ALSO,"
[ "$sections" = "$expected" ] || { echo "sections: $sections, not $expected" >&2; exit 1; }

text=$(MANWIDTH=200 mandoc -T utf8 "$page" | sed 's/.\x08//g')
commands=$("$tparts" --help | awk '/^Subcommands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }')
[ -n "$commands" ] || { echo "no commands in tparts --help" >&2; exit 1; }
failures=0
for command in $commands; do
    grep -qE "^ +tparts $command( |$)" <<<"$text" ||
        { echo "SYNOPSIS lacks tparts $command" >&2; failures=1; }
    grep -qE "^ {7}$command( |$)" <<<"$text" ||
        { echo "COMMANDS lacks $command" >&2; failures=1; }
done
for scope in "" $commands; do
    # shellcheck disable=SC2086
    for option in $("$tparts" $scope --help | awk '/^Options:/ { on = 1; next } /^$/ { on = 0 }
        on && $1 ~ /^-/ { n = split($1, names, ","); for (i = 1; i <= n; ++i) print names[i] }'); do
        grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$text" ||
            { echo "the page lacks $option (tparts $scope --help)" >&2; failures=1; }
    done
done
exit $failures

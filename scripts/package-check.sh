#!/usr/bin/env bash
# CI, as root on a fresh machine: installs the .deb that scripts/package.sh made and uses what
# it installed (the version, a split and join round trip, the back end's refusal of
# arguments, a job run as a front end runs it, the manual page and the completions), then
# removes it; and checks that the Windows .zip holds what it should.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath build/packages/textparts_*.deb)
zip=$(realpath build/packages/textparts-*-win64.zip)
dpkg -i "$deb" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; dpkg -r textparts >/dev/null' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

[ "$(/usr/bin/tparts --version)" = "tparts $(sed -n 's/^project(textparts VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
    fail "tparts --version says $(/usr/bin/tparts --version)"
[ ! -e /usr/bin/textparts ] || fail "textparts is on the PATH"
backend=/usr/libexec/textparts/textparts

cd "$scratch"
head -c 300000 /dev/urandom >input.bin
mkdir parts rebuilt
/usr/bin/tparts split -q -o parts -s 0 input.bin
/usr/bin/tparts verify -q parts
/usr/bin/tparts join -q -o rebuilt parts
cmp input.bin rebuilt/input.bin || fail "the round trip changed the file"

# The back end refuses arguments and writes nothing; without them it runs the job it is given.
mkdir backend && cd backend
status=0
"$backend" --help 2>refusal.txt || status=$?
[ "$status" = 2 ] || fail "textparts --help exited $status"
grep -q '^textparts: takes no arguments' refusal.txt || fail "textparts --help said: $(cat refusal.txt)"
[ "$(ls)" = refusal.txt ] || fail "textparts --help left $(ls)"
rm refusal.txt
cp ../input.bin . && mkdir out
printf '0\r\n100\r\n0000\r\nout\r\ninput.bin\r\n' >file.ini
printf 8 >_123flag_
"$backend"
[ "$(cat _123flag_)" = $'0\r' ] || fail "the installed back end's split gave status $(od -c _123flag_)"
for part in out/*; do
    cmp "$part" "../parts/${part#out/}" || fail "the back end's $part differs from tparts'"
done
cd ..

mandoc -T lint -W warning /usr/share/man/man1/tparts.1 || fail "the installed manual page"
for file in /usr/share/bash-completion/completions/tparts /usr/share/zsh/vendor-completions/_tparts \
    /usr/share/fish/vendor_completions.d/tparts.fish /usr/share/textparts/textparts.html; do
    [ -s "$file" ] || fail "$file is missing"
done
bash --norc -c 'source /usr/share/bash-completion/completions/tparts && complete -p tparts' >/dev/null ||
    fail "the installed bash completion does not load"

contents=$(unzip -Z1 "$zip")
top=$(basename "$zip" .zip)
for file in bin/tparts.exe bin/textparts.exe textparts.html README.md; do
    grep -qx "$top/$file" <<<"$contents" || fail "$zip lacks $top/$file"
done
echo "package-check: $(basename "$deb") installed and used; $(basename "$zip") complete"

#!/usr/bin/env bash
# Unpacks Debian's source package PACKAGE at exactly VERSION into DIR (made if missing) and
# prints the unpacked tree's path; a tree already there is used as it is. The MinGW build
# and the page compile from these sources the libraries Debian ships only for Linux, so that
# every face runs the same version. Adds a deb-src entry beside the system's deb entries
# first when apt has none. Usage: scripts/debian-source.sh PACKAGE VERSION DIR
set -euo pipefail
(($# == 3)) || { echo "usage: scripts/debian-source.sh PACKAGE VERSION DIR" >&2; exit 2; }
package=$1 version=$2 dir=$3
upstream=${version#*:}
upstream=${upstream%-*}
tree="$dir/$package-$upstream"
if [ -f "$tree/.unpacked-$version" ]; then
    echo "$tree"
    exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
command -v dpkg-source >/dev/null || {
    $sudo apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends dpkg-dev >&2
}
if ! apt-cache showsrc "$package" 2>/dev/null | grep -qx "Version: $version"; then
    entry=/etc/apt/sources.list.d/textparts-deb-src.sources
    if [ ! -f "$entry" ]; then
        # The system's own mirrors and suites, as deb-src.
        sed -n 's/^Types:.*\bdeb\b.*/Types: deb-src/;p' /etc/apt/sources.list.d/debian.sources 2>/dev/null \
            | $sudo tee "$entry" >/dev/null || true
        [ -s "$entry" ] || grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' \
            | $sudo tee "$entry" >/dev/null
    fi
    $sudo apt-get update -q >&2
fi
mkdir -p "$dir"
rm -rf "$tree"
(cd "$dir" && apt-get source -q "$package=$version" >&2)
[ -d "$tree" ] || { echo "debian-source.sh: $package $version did not unpack into $tree" >&2; exit 1; }
touch "$tree/.unpacked-$version"
echo "$tree"

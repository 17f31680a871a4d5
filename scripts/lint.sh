#!/usr/bin/env bash
# Formatting and static checks of the program's own sources: the C++ with clang-format and
# clang-tidy, the page's JavaScript with Prettier and ESLint. Needs a configured build for
# its compile commands (the release preset by default); configures the mingw preset for
# those of the Windows files and the web preset for those of the page.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
clang-format --dry-run --Werror "${sources[@]}"

# Prettier and ESLint as web/package-lock.json pins them, installed first where they are
# not yet (this runs before anything builds the page). Their settings are in web/, the
# scripts they check also outside it: the tests of the page.
scripts/web-packages.sh
mapfile -t scripts < <(git ls-files '*.js' '*.mjs')
web/node_modules/.bin/prettier --check --log-level=warn --config web/.prettierrc.json \
    "${scripts[@]}"
web/node_modules/.bin/eslint --max-warnings=0 --config web/eslint.config.js "${scripts[@]}"

# Every translation unit but the other platform's; the tests too, where mistakes in
# fixtures hide well.
files_regex='^.*/(app|cli|codec|common|compress|parts|recovery|sets|settings|tests)/.*\.cpp$|^.*/platform/(file|native_posix|native_path_posix|text_mode_posix|text_scan|sha256_openssl|sha256_hex)\.cpp$'
tidy() {
    local log=$1
    shift
    run-clang-tidy -quiet -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option "$@" \
        >"$log" 2>&1 || {
        sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (error|warning):'
        exit 1
    }
}
tidy "$build/clang-tidy.log" -p "$build" "$files_regex"

# The Windows side: the Windows-only files and every file with a Windows branch, against
# the MinGW build's compile commands, parsed as that target. Clang finds the MinGW C
# headers through the sysroot but not the cross compiler's libstdc++, so those come from
# the compiler itself.
windows=build/mingw
cmake --preset mingw >/dev/null
cross_compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$windows/CMakeCache.txt")
mapfile -t cross_headers < <("$cross_compiler" -std=c++20 -v -E -x c++ /dev/null 2>&1 |
    sed -n '/<\.\.\.> search starts here/,/End of search/s/^ //p')
windows_flags=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++)
for directory in "${cross_headers[@]}"; do
    case $directory in
    */include/c++*) windows_flags+=("-extra-arg=-isystem$directory") ;;
    */x86_64-w64-mingw32/include)
        windows_flags+=("-extra-arg=--sysroot=$(dirname "$(realpath "$directory")")") ;;
    esac
done
mapfile -t windows_sources < <({ git ls-files '*_windows.cpp' platform/sha256_cng.cpp &&
    git grep -l '_WIN32' -- '*.cpp'; } | sort -u | sed 's/\./\\./g; s|^|/|; s|$|$|')
tidy "$windows/clang-tidy.log" -p "$windows" "${windows_flags[@]}" "${windows_sources[@]}"

# The page: its own files, against the web preset's compile commands, parsed as Emscripten
# compiles them. em++ hands clang a target, a sysroot and definitions of its own (among them
# those that stand for -msse2) which the commands don't show; it tells them for the machine
# flags the page is built with. The check of dynamic initialisation in headers is for code
# without thread-safe statics, as the module's is, where threads could race to initialise;
# the module has one thread, and the check takes constexpr members of templates for dynamic.
web=build/web
cmake --preset web >/dev/null
mapfile -t machine_flags < <(grep -m1 -o '"command": "[^"]*/web/[^"/]*\.cpp"' \
    "$web/compile_commands.json" | grep -oE ' -m[^ ]+' | sed 's/^ //')
mapfile -t emscripten_flags < <(em++ "${machine_flags[@]}" --cflags | tr ' ' '\n')
web_flags=(-checks=-bugprone-dynamic-static-initializers
    -extra-arg=-Wno-unused-command-line-argument)
for flag in "${emscripten_flags[@]}"; do [ -z "$flag" ] || web_flags+=("-extra-arg=$flag"); done
root=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$PWD")
tidy "$web/clang-tidy.log" -p "$web" "${web_flags[@]}" "^$root/web/[^/]*\.cpp$"

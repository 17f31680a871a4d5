#!/usr/bin/env bash
# Builds C++ checks into a bare-metal x86-64 image and runs it in Bochs, whose tigerlake model
# has the AVX-512 instructions (F, BW, VBMI, VBMI2) that no processor here has.
#
#   tests/vm/run.sh BUILD_DIR SOURCE...
#
# The sources define run_vm_checks (tests/vm/runtime.hpp); a relative path is looked up from
# the current directory, then from the repository root. What the checks print goes to
# BUILD_DIR/vm-output.txt. Exits 0 when the last line printed is "textparts vm: passed", 77
# when Bochs, xorriso or the isolinux files are missing, and otherwise nonzero.
#
# TEXTPARTS_VM_TIMEOUT: seconds Bochs may run (1200). TEXTPARTS_VM_CXXFLAGS: extra flags.
# CXX: the compiler (g++).
#
# Each run's Bochs listens for VNC (rfb is the only display this build has that needs no
# window) on the first free port from 5900 up, so runs side by side work; nothing connects.
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 BUILD_DIR SOURCE..." >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift

bios=/usr/share/bochs/BIOS-bochs-latest
vgabios=/usr/share/bochs/VGABIOS-lgpl-latest
isolinux=/usr/lib/ISOLINUX/isolinux.bin
modules=/usr/lib/syslinux/modules/bios
# mboot.c32 loads the image; it needs libcom32.c32, and isolinux itself ldlinux.c32.
boot_files=("$isolinux" "$modules/ldlinux.c32" "$modules/mboot.c32" "$modules/libcom32.c32")
missing=()
for tool in bochs xorriso timeout; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
for file in "$bios" "$vgabios" "${boot_files[@]}"; do
    [ -f "$file" ] || missing+=("$file")
done
if ((${#missing[@]} > 0)); then
    echo "skipped: missing ${missing[*]} (packages bochs bochsbios vgabios isolinux" \
        "syslinux-common xorriso)" >&2
    exit 77
fi

sources=()
for source in "$@"; do
    if [ -f "$source" ]; then
        sources+=("$(cd "$(dirname "$source")" && pwd)/$(basename "$source")")
    elif [ -f "$root/$source" ]; then
        sources+=("$root/$source")
    else
        echo "no such source: $source" >&2
        exit 2
    fi
done

cxx=${CXX:-g++}
# No C library, no unwinder, no start files: the image brings its own (runtime.cpp).
flags=(-std=c++20 -O2 -I"$root" -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fno-stack-protector -fno-pic -fno-threadsafe-statics -mno-red-zone
    -Wall -Wextra -Wpedantic -Wconversion -Werror)
read -r -a extra <<<"${TEXTPARTS_VM_CXXFLAGS:-}"
flags+=("${extra[@]}")

objects="$build/objects"
rm -rf "$objects" "$build/iso"
mkdir -p "$objects"
compile() {  # SOURCE OBJECT EXTRA_FLAG...
    local source=$1 object=$2
    shift 2
    "$cxx" "${flags[@]}" "$@" -c "$source" -o "$object"
}
pids=()
objs=()
add() {  # SOURCE EXTRA_FLAG...
    local object
    object="$objects/${#objs[@]}-$(basename "${1%.*}").o"
    objs+=("$object")
    compile "$1" "$object" "${@:2}" &
    pids+=($!)
}
add "$here/boot.S"
# Freestanding, so GCC does not turn its memcpy and memset loops back into calls to themselves.
add "$here/runtime.cpp" -ffreestanding
for source in "${sources[@]}"; do
    case $source in
        # As in CMakeLists.txt: GCC 12's AVX-512 headers trip its own uninitialised-use check.
        *_avx512.cpp) add "$source" -Wno-maybe-uninitialized ;;
        *) add "$source" ;;
    esac
done
compiled=0
for pid in "${pids[@]}"; do
    wait "$pid" || compiled=1
done
((compiled == 0)) || exit 1

"$cxx" -static -nostdlib -no-pie -Wl,-T,"$here/image.ld" -Wl,--orphan-handling=error \
    -Wl,--no-warn-rwx-segments -Wl,--build-id=none -Wl,-Map,"$build/image.map" \
    -o "$build/image.elf" "${objs[@]}" "$("$cxx" -print-libgcc-file-name)"
objcopy -O binary "$build/image.elf" "$build/image.bin"
# The loader looks for the Multiboot header in the first 8 KiB; image.ld puts it first.
if [ "$(od -An -tx4 -N4 "$build/image.bin" | tr -d ' ')" != 1badb002 ]; then
    echo "image.bin does not start with the Multiboot header" >&2
    exit 1
fi

mkdir -p "$build/iso/isolinux" "$build/iso/boot"
cp "${boot_files[@]}" "$build/iso/isolinux/"
cp "$build/image.bin" "$build/iso/boot/textparts.bin"
cat >"$build/iso/isolinux/isolinux.cfg" <<'CFG'
default vm
prompt 0
timeout 0
label vm
  kernel mboot.c32
  append /boot/textparts.bin
CFG
xorriso -as mkisofs -quiet -o "$build/image.iso" -b isolinux/isolinux.bin \
    -c isolinux/boot.cat -no-emul-boot -boot-load-size 4 -boot-info-table "$build/iso" \
    2>"$build/xorriso.log" || {
    cat "$build/xorriso.log" >&2
    exit 1
}

# A triple fault stops the run rather than rebooting into the same image until the timeout.
cat >"$build/bochsrc" <<RC
megs: 512
cpu: model=tigerlake, ips=200000000, reset_on_triple_fault=0
romimage: file=$bios
vgaromimage: file=$vgabios
ata0-master: type=cdrom, path=$build/image.iso, status=inserted
boot: cdrom
display_library: rfb, options="timeout=0"
log: $build/bochs.log
panic: action=fatal
error: action=report
info: action=ignore
clock: sync=none
speaker: enabled=0
sound: waveoutdrv=dummy, waveindrv=dummy, midioutdrv=dummy
port_e9_hack: enabled=1
RC
# This Bochs has its debugger built in and waits at a prompt first: tell it to go on.
echo c >"$build/debugger.rc"

limit=${TEXTPARTS_VM_TIMEOUT:-1200}
console="$build/bochs-console.txt"
started=$SECONDS
timeout --kill-after=10 "$limit" bochs -f "$build/bochsrc" -rc "$build/debugger.rc" \
    </dev/null >"$console" 2>"$build/bochs-stderr.txt" &
bochs_pid=$!
trap 'kill "$bochs_pid" 2>/dev/null || true' EXIT
status=0
wait "$bochs_pid" || status=$?
trap - EXIT
elapsed=$((SECONDS - started))

# The console holds Bochs' banner and debugger lines around the bytes the image wrote; its
# own last line follows the image's last newline.
awk '/^textparts vm: start$/ { keep = 1; next }
     keep { lines[n++] = $0 }
     END {
         if (n > 0 && lines[n - 1] ~ /^\([0-9]+\)\.\[[0-9]+\] /) n--
         for (i = 0; i < n; i++) print lines[i]
     }' "$console" >"$build/vm-output.txt"
cat "$build/vm-output.txt"

if ((status == 124 || status == 137)); then
    echo "textparts vm: Bochs stopped after the ${limit} s timeout" >&2
fi
if [ "$(tail -n 1 "$build/vm-output.txt")" != "textparts vm: passed" ]; then
    echo "textparts vm: no pass after ${elapsed} s (Bochs exit ${status});" \
        "see $console and $build/bochs.log" >&2
    grep -E '^[0-9]+[pe]\[' "$build/bochs.log" | tail -n 5 >&2 || true
    exit 1
fi
echo "textparts vm: Bochs ran ${elapsed} s"

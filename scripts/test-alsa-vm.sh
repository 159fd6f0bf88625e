#!/usr/bin/env bash
# Runs the MIDI tests on the ALSA sequencer, which this machine lacks: a small
# VM (Debian's kernel in qemu's software emulation) loads the stock sound
# modules, runs the test executables built here with VELKORA_MIDI_API=alsa,
# prints one result line per test on its console and powers off. qemu's exit
# code says nothing about the tests, so the console is read: any failed or
# missing result fails the run.
#   scripts/test-alsa-vm.sh [build dir]   (default: build-tests)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-tests}"
build="$(cd "$build" && pwd)"

tests=(tst_midiplatform tst_devicelink tst_shortmessages tst_portwatcher)
# VELKORA_VM_TESTS="tst_a tst_b" runs only those; VELKORA_VM_VERBOSE=1 shows whole logs.
[ -n "${VELKORA_VM_TESTS:-}" ] && read -ra tests <<<"$VELKORA_VM_TESTS"
modules=(snd-seq snd-seq-dummy snd-virmidi)
cpus=2
memory=3072
limit=900

kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
[ -n "$kernel" ] || { echo "ALSA VM: no kernel in /boot (linux-image-amd64)" >&2; exit 1; }
kver=${kernel#/boot/vmlinuz-}
moddir=/lib/modules/$kver
busybox=/usr/bin/busybox
for t in "${tests[@]}"; do
  [ -x "$build/tests/midi/$t" ] || { echo "ALSA VM: $build/tests/midi/$t is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/velkora-alsa-vm.XXXXXX)
trap 'rm -rf "$work"' EXIT
img="$work/root"
# The init mounts its own file systems on these; whatever the image holds beneath them is hidden.
mounted=(/proc /sys /dev /tmp)
# The test executables live here, whatever the path of the checkout (a clone under /tmp, say).
vmdir=/velkora
mkdir -p "$img"/{bin,dev,proc,sys,tmp,lib/modules,etc} "$img$vmdir/tests"

# Files keep their host paths, so the loader finds every library where ldd did; a file from
# beneath a mount point moves under $vmdir/root, and the loader is told where its libraries went.
vmPath() {
  local m
  for m in "${mounted[@]}"; do
    case "$1" in "$m"/*) echo "$vmdir/root$1"; return ;; esac
  done
  echo "$1"
}
libpath=
copy() {
  local f to
  for f in "$@"; do
    to=$(vmPath "$f")
    [ -e "$img$to" ] && continue
    mkdir -p "$img$(dirname "$to")"
    cp -L "$f" "$img$to"
  done
}
copyLibs() {
  local lib dir
  for lib in $(ldd "$1" | grep -o '/[^ ]*' | sort -u); do
    copy "$lib"
    [ "$(vmPath "$lib")" = "$lib" ] && continue
    dir=$(dirname "$(vmPath "$lib")")
    case ":$libpath:" in *":$dir:"*) ;; *) libpath+="${libpath:+:}$dir" ;; esac
  done
}
copyWithLibs() {
  local f
  for f in "$@"; do
    copy "$f"
    copyLibs "$f"
  done
}

cp "$busybox" "$img/bin/busybox"
for applet in sh mount insmod poweroff echo cat tail grep mkdir timeout; do
  ln -s busybox "$img/bin/$applet"
done

# The modules and what they need, dependencies first.
declare -A loaded=()
order=()
addModule() {
  local path=$1 dep
  [ -n "${loaded[$path]:-}" ] && return
  loaded[$path]=1
  for dep in $(grep "^$path:" "$moddir/modules.dep" | cut -d: -f2); do
    addModule "$dep"
  done
  order+=("$path")
}
for m in "${modules[@]}"; do
  path=$(grep -o "^[^:]*/$m\.ko[^:]*" "$moddir/modules.dep" | head -1)
  [ -n "$path" ] || { echo "ALSA VM: module $m not in $moddir" >&2; exit 1; }
  addModule "$path"
done
for path in "${order[@]}"; do
  mkdir -p "$img/lib/modules/$(dirname "$path")"
  case "$path" in
    *.ko.xz) xz -dc "$moddir/$path" >"$img/lib/modules/${path%.xz}" ;;
    *.ko.zst) zstd -qdc "$moddir/$path" >"$img/lib/modules/${path%.zst}" ;;
    *) cp "$moddir/$path" "$img/lib/modules/$path" ;;
  esac
done

for t in "${tests[@]}"; do
  cp -L "$build/tests/midi/$t" "$img$vmdir/tests/$t"
  copyLibs "$build/tests/midi/$t"
done
qtplugins=$(dirname "$(find /usr/lib -path '*qt5/plugins/platforms/libqoffscreen.so' | head -1)")
copyWithLibs "$qtplugins/libqoffscreen.so"
copy /usr/share/alsa/alsa.conf
mkdir -p "$img/etc" && cp -rL /etc/fonts "$img/etc/fonts"
font=$(find /usr/share/fonts -name 'LiberationSans-Regular.ttf' | head -1)
[ -n "$font" ] && copy "$font"
cp "$root/tests/lsan.supp" "$img$vmdir/lsan.supp"

{
  echo '#!/bin/sh'
  echo 'mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev; mount -t tmpfs tmp /tmp'
  for path in "${order[@]}"; do
    echo "insmod /lib/modules/${path%.xz}"
  done
  cat <<EOF
export PATH=/bin HOME=/tmp XDG_RUNTIME_DIR=/tmp QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM_PLUGIN_PATH=$(vmPath "$qtplugins") QT_QPA_FONTDIR=$(vmPath "$(dirname "${font:-/x}")")
${libpath:+export LD_LIBRARY_PATH=$libpath}
export VELKORA_MIDI_API=alsa
verbose=${VELKORA_VM_VERBOSE:-}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$vmdir/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
[ -c /dev/snd/seq ] && echo "ALSA VM: sequencer up, \$(nproc) CPU(s)" || echo "ALSA VM: no /dev/snd/seq"
cat /proc/asound/seq/clients 2>/dev/null | grep '^Client' 
run() {
  name=\$1; shift
  "\$@" >/tmp/log 2>&1
  rc=\$?
  if [ -n "\$verbose" ]; then cat /tmp/log; else grep -E '^(FAIL!|QINFO|Totals)|Loc: |ERROR|Sanitizer' /tmp/log | tail -40; fi
  if [ \$rc -eq 0 ]; then echo "VELKORA-ALSA-RESULT \$name PASS"; else echo "VELKORA-ALSA-RESULT \$name FAIL (exit \$rc)"; fi
}
EOF
  for t in "${tests[@]}"; do
    echo "run $t timeout 300 $vmdir/tests/$t"
  done
  echo 'echo "VELKORA-ALSA-DONE"'
  echo 'poweroff -f'
} >"$img/init"
chmod +x "$img/init"

(cd "$img" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

echo "ALSA VM: kernel $kver, $cpus CPUs in software emulation, $(du -sh "$work/initramfs.cpio" | cut -f1) initramfs"
console="$build/alsa-vm-console.log"
start=$(date +%s)
timeout "$limit" qemu-system-x86_64 -accel tcg,thread=multi -cpu max -smp "$cpus" -m "$memory" \
  -kernel "$kernel" -initrd "$work/initramfs.cpio" -append "console=ttyS0 quiet panic=-1" \
  -nographic -no-reboot -serial stdio -monitor none </dev/null >"$console" 2>&1 || true
if [ -n "${VELKORA_VM_VERBOSE:-}" ]; then tr -d '\r' <"$console"; else
  tr -d '\r' <"$console" | grep -E '^(ALSA VM|VELKORA-ALSA|FAIL!|QINFO|Totals|Client)|Loc: |Sanitizer' || true; fi
echo "ALSA VM: ran $(( $(date +%s) - start )) s"

failed=0
for name in "${tests[@]}"; do
  if ! tr -d '\r' <"$console" | grep -q "^VELKORA-ALSA-RESULT $name PASS$"; then
    tr -d '\r' <"$console" | grep -q "^VELKORA-ALSA-RESULT $name " || echo "ALSA VM: no result from $name" >&2
    failed=1
  fi
done
if [ $failed -ne 0 ]; then
  echo "ALSA VM: the MIDI tests on ALSA failed; the console is in $console" >&2
  exit 1
fi
echo "ALSA VM: ${#tests[@]} MIDI test executables passed on the ALSA sequencer"

#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the MIDI tests on the ALSA sequencer in a small VM, then starts a private JACK
# server and runs every test headless on it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

build="$root/build-tests"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# A short, bounded fuzz run of the codec's SysEx receiver: clang and its own build dir.
fuzz_build="$root/build-fuzz"
cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DVELKORA_SANITIZE=ON -DVELKORA_FUZZ=ON -DBUILD_TESTING=OFF -DVELKORA_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" --target fuzz_sysexreceive -j"$(nproc)"
mkdir -p "$fuzz_build/corpus"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" \
  "$fuzz_build/fuzz/fuzz_sysexreceive" -max_len=1200 -len_control=0 -max_total_time=10 -detect_leaks=0 \
  "$fuzz_build/corpus" >"$fuzz_build/fuzz.log" 2>&1 || { tail -50 "$fuzz_build/fuzz.log"; exit 1; }
echo "Fuzzing the SysEx receiver: $(grep -o 'Done [0-9]* runs' "$fuzz_build/fuzz.log"), no fault"

# The MIDI tests on ALSA: this machine has no sequencer, a VM with Debian's kernel has.
bash scripts/test-alsa-vm.sh "$build"

# A private JACK server: its own name, a dummy clock and a long period, which keeps
# missed cycles (and the MIDI lost with them) rare.
export JACK_DEFAULT_SERVER="velkora-test-$$"
# JACK keeps a metadata database in /dev/shm that all its servers and clients of a user share;
# a process killed while writing it leaves its lock held, and every later client then waits on
# it for ever. Nothing uses it when no process has it mapped: it is then made anew.
jack_db="/dev/shm/jack_db-$(id -u)"
if [ -d "$jack_db" ] && ! grep -qs -- "$jack_db" /proc/[0-9]*/maps; then
  rm -rf "$jack_db"
fi
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 8192 >"$build/jackd.log" 2>&1 &
jack_pid=$!
trap 'kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null || true' EXIT
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1 ||
  { echo "The test JACK server did not start:" >&2; cat "$build/jackd.log" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Tests that need no MIDI run side by side first; then the JACK tests one at a time with
# nothing else beside them, as the dummy server loses MIDI when it misses cycles under load.
echo "The whole suite on JACK (the MIDI tests ran on ALSA above):"
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE jack || status=1
ctest --test-dir "$build" --output-on-failure -j1 -L jack || status=1
exit "$status"

#!/bin/bash
# Runs build/bench/app/link-stress in PROCESSES processes one after another against a JACK server
# of its own and counts the processes that crashed (a signal, an ASan report or an abort).
#   scripts/link-stress.sh BUILD_DIR [PROCESSES] [ROUNDS] [HOLD_MS] [PERIOD]
#   scripts/link-stress.sh BUILD_DIR --gdb [PROCESSES]
# --gdb holds the link's input thread inside RtMidi's callback window (checked "a callback is
# set", not yet called it) while the window goes, one round per process.
set -u
build=${1:?build directory}
shift
gdbmode=0
if [ "${1:-}" = --gdb ]; then gdbmode=1; shift; fi
processes=${1:-10}
rounds=${2:-30}
hold=${3:-50}
period=${4:-256}
program=$build/bench/app/link-stress
logs=$(mktemp -d /tmp/link-stress.XXXXXX)

export JACK_DEFAULT_SERVER=velkora-stress-$$ JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=offscreen VELKORA_MIDI_API=jack
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" >"$logs/jackd.log" 2>&1 &
jackd=$!
trap 'kill $jackd 2>/dev/null; wait $jackd 2>/dev/null' EXIT
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

# The callback call in RtMidi 5.0.0's jackProcessIn, as an offset from MidiInApi::cancelCallback:
# the instruction after its "usingCallback" test.
window=0x40d
crashed=0
for i in $(seq "$processes"); do
  log=$logs/run-$i.log
  if [ $gdbmode = 1 ]; then
    timeout 120 gdb -q -batch -nx \
      -ex 'set pagination off' -ex 'set non-stop on' -ex 'set confirm off' \
      -ex 'handle SIGSEGV stop print' -ex 'handle SIGABRT stop print' \
      -ex 'break main' -ex 'run' \
      -ex "break *((char *)&'MidiInApi::cancelCallback' + $window)" \
      -ex 'commands
silent
printf "held: input thread in the callback window\n"
shell sleep 1
continue
end' \
      -ex 'continue' \
      -ex 'info registers rip' -ex 'bt 5' \
      --args "$program" --one-message 1 >"$log" 2>&1
    if grep -q "received signal\|ERROR: AddressSanitizer\|terminate called" "$log"; then rc=1; else rc=0; fi
    grep -q "exited normally\|exited with code 0" "$log" || rc=1
  else
    timeout 600 "$program" "$rounds" "$hold" >"$log" 2>&1
    rc=$?
  fi
  done_rounds=$(grep -c "round .* done" "$log")
  if [ $rc != 0 ]; then
    crashed=$((crashed + 1))
    why=$(grep -m1 -o "ERROR: AddressSanitizer: [a-z-]*[^(]*\|terminate called[a-z ]*\|received signal [A-Z]*\|SEGV on unknown address [0-9a-fx]*" "$log" | head -1)
    echo "process $i: crashed after $done_rounds rounds (exit $rc): ${why:-see $log}"
  else
    echo "process $i: $done_rounds rounds, no crash"
  fi
done
echo "crashed: $crashed of $processes processes (logs in $logs)"

#!/bin/bash
# Runs build/bench/app/link-stress in PROCESSES processes one after another against a JACK server
# of its own and counts the processes that crashed (a signal, an ASan report or an abort).
#   scripts/link-stress.sh BUILD_DIR [PROCESSES] [ROUNDS] [HOLD_MS] [PERIOD]
#   scripts/link-stress.sh BUILD_DIR --gdb [PROCESSES] [unplug|destroy|link|emulator]
# --gdb holds the receiving input thread inside RtMidi's callback window (checked "a callback
# is set", not yet called it) until the callback is taken away, or for 2 s, while the round
# ends as link-stress --one-message says; one round per process.
set -u
build=${1:?build directory}
shift
gdbmode=0
if [ "${1:-}" = --gdb ]; then gdbmode=1; shift; fi
ending=${2:-unplug}
held=MidiDeviceManager::midiInCallback
[ "$ending" = emulator ] && held=DeviceEmulator::inputCallback
processes=${1:-10}
rounds=${2:-30}
hold=${3:-50}
period=${4:-256}
program=$build/bench/app/link-stress
logs=$(mktemp -d /tmp/link-stress.XXXXXX)

export JACK_DEFAULT_SERVER=velkora-stress-$$ JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=offscreen VELKORA_MIDI_API=jack
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# JACK runs only a few servers per machine: wait for a free one.
for _ in $(seq 60); do
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" >"$logs/jackd.log" 2>&1 &
  jackd=$!
  for _ in $(seq 100); do
    kill -0 $jackd 2>/dev/null || break
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.2
  done
  kill -0 $jackd 2>/dev/null && break
  sleep 5
done
trap 'kill $jackd 2>/dev/null; wait $jackd 2>/dev/null' EXIT
if ! kill -0 $jackd 2>/dev/null; then
  echo "link-stress: the JACK server did not start:" $(head -1 "$logs/jackd.log")
  exit 2
fi

# In RtMidi 5.0.0's jackProcessIn (Debian's librtmidi.so.6.0.0), the instruction after its
# "usingCallback" test and before it loads and calls the callback.
window=0xca5d
crashed=0
for i in $(seq "$processes"); do
  log=$logs/run-$i.log
  if [ $gdbmode = 1 ]; then
    timeout 120 gdb -q -batch -nx \
      -ex 'set pagination off' -ex 'set non-stop on' -ex 'set confirm off' \
      -ex 'handle SIGSEGV stop print' -ex 'handle SIGABRT stop print' \
      -ex 'break main' -ex 'run' \
      -ex "python
import time
base = min(int(l.split()[0], 16) for l in gdb.execute('info proc mappings', to_string=True).splitlines()
           if l.strip().endswith('librtmidi.so.6.0.0'))
link = int(gdb.parse_and_eval('(long) &$held'))
class Hold(gdb.Breakpoint):
    # Only that input; the thread stays stopped while this sleeps, the others run on.
    def stop(self):
        if int(gdb.parse_and_eval('*(long *) (\$r15 + 0x50)')) == link:
            print('held: the input thread of $held in the callback window')
            # Released as soon as the callback is taken away, or after 2 s.
            for _ in range(200):
                time.sleep(0.01)
                if int(gdb.parse_and_eval('*(long *) (\$r15 + 0x50)')) == 0:
                    break
            print('released: callback %x' % int(gdb.parse_and_eval('*(long *) (\$r15 + 0x50)')))
        return False
Hold('*%d' % (base + $window))" \
      -ex 'continue' \
      -ex 'info registers rip' -ex 'bt 5' \
      --args "$program" --one-message 1 "$ending" >"$log" 2>&1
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

#!/usr/bin/env bash
# Tries the editor without a device: starts a JACK server of its own when none runs, the device
# emulator (a Velkora on the MIDI system) and the editor. When the editor closes, everything
# this script started is stopped again; a JACK server that was already running is left alone.
#
#   bash scripts/try-with-emulator.sh [editor arguments]
#
# VELKORA_BUILD names the build folder (default build-try); VELKORA_SKIP_BUILD=1 uses it as it is.
# VELKORA_EMULATOR_ARGS passes options to the emulator (e.g. "--fw 2.0.2" for a firmware mismatch).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="${VELKORA_BUILD:-$root/build-try}"
if [ "${VELKORA_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  # The emulator is built with the tests.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVELKORA_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target velkora-editor velkora-emulator
fi
editor="$build/src/app/velkora-editor"
emulator="$build/tests/emulator/velkora-emulator"

export VELKORA_MIDI_API=jack JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
started=()
stop_started() {
  trap - EXIT INT TERM
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$(jack_wait -c 2>/dev/null)" = running ]; then
  echo "Using the JACK server that runs${JACK_DEFAULT_SERVER:+ ($JACK_DEFAULT_SERVER)}."
else
  export JACK_DEFAULT_SERVER="velkora-try-$$"
  log="${TMPDIR:-/tmp}/$JACK_DEFAULT_SERVER.log"
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$log" 2>&1 &
  started+=("$!")
  echo "started: jackd $! ($JACK_DEFAULT_SERVER, log in $log)"
  jack_wait -w -t 10 >/dev/null || { echo "The JACK server did not start:" >&2; cat "$log" >&2; exit 1; }
fi

# shellcheck disable=SC2086
"$emulator" ${VELKORA_EMULATOR_ARGS:-} &
started+=("$!")
echo "started: emulator $!"

"$editor" "$@" &
editor_pid=$!
started+=("$editor_pid")
echo "started: editor $editor_pid"
wait "$editor_pid"

#!/usr/bin/env bash
# Runs scripts/try-with-emulator.sh on an existing build until the editor has linked the
# emulator (identity polled, Active Sensing sent), then stops it as a closing terminal would:
# every process the script started must be gone afterwards.
set -uo pipefail
root="$1"
build="$2"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
VELKORA_BUILD="$build" VELKORA_SKIP_BUILD=1 bash "$root/scripts/try-with-emulator.sh" >"$log" 2>&1 &
script=$!
fail() { echo "FAIL: $*"; grep -v '^QDEBUG' "$log" | tail -40; kill "$script" 2>/dev/null; exit 1; }
waited=0
until grep -q "Active Sensing received" "$log"; do
  kill -0 "$script" 2>/dev/null || fail "the script ended by itself"
  [ $waited -lt 450 ] || fail "the editor did not link the emulator within 45 s"
  sleep 0.1
  waited=$((waited + 1))
done
grep -q 'received 6 bytes: f0 7e 7f 06 01 f7' "$log" || fail "the emulator was never asked for its identity"
kill -TERM "$script"
wait "$script"
sleep 1
for pid in $(sed -n 's/^started: [a-z]* \([0-9]*\).*/\1/p' "$log"); do
  if kill -0 "$pid" 2>/dev/null; then
    fail "process $pid that the script started still runs"
  fi
done
echo "1 passed, 0 failed"

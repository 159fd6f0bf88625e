#!/usr/bin/env bash
# Runs scripts/try-with-emulator.sh on an existing build for a few seconds, then stops it as a
# closing terminal would: the editor must have met the emulator (identity polled, Active
# Sensing sent), and every process the script started must be gone afterwards.
set -uo pipefail
root="$1"
build="$2"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
VELKORA_BUILD="$build" VELKORA_SKIP_BUILD=1 timeout -s TERM 12 bash "$root/scripts/try-with-emulator.sh" >"$log" 2>&1
status=$?
fail() { echo "FAIL: $*"; grep -v '^QDEBUG' "$log" | tail -40; exit 1; }
[ "$status" -eq 124 ] || fail "the script ended by itself with status $status"
grep -q 'received 6 bytes: f0 7e 7f 06 01 f7' "$log" || fail "the emulator was never asked for its identity"
grep -q "Active Sensing received" "$log" || fail "the editor never linked the emulator"
sleep 1
for pid in $(sed -n 's/^started: [a-z]* \([0-9]*\).*/\1/p' "$log"); do
  if kill -0 "$pid" 2>/dev/null; then
    fail "process $pid that the script started still runs"
  fi
done
echo "1 passed, 0 failed"

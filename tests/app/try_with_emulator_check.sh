#!/usr/bin/env bash
# Runs scripts/try-with-emulator.sh on an existing build until the editor has met the emulator
# (identity polled, Active Sensing sent) or a minute has passed, then stops it as a closing
# terminal would: every process the script started must be gone afterwards.
set -uo pipefail
root="$1"
build="$2"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
VELKORA_BUILD="$build" VELKORA_SKIP_BUILD=1 bash "$root/scripts/try-with-emulator.sh" >"$log" 2>&1 &
script_pid=$!
fail() { echo "FAIL: $*"; grep -v '^QDEBUG' "$log" | tail -40; kill -TERM "$script_pid" 2>/dev/null; exit 1; }
met() { grep -q 'received 6 bytes: f0 7e 7f 06 01 f7' "$log" && grep -q "Active Sensing received" "$log"; }
for _ in $(seq 600); do
  met && break
  kill -0 "$script_pid" 2>/dev/null || fail "the script ended by itself"
  sleep 0.1
done
grep -q 'received 6 bytes: f0 7e 7f 06 01 f7' "$log" || fail "the emulator was never asked for its identity"
grep -q "Active Sensing received" "$log" || fail "the editor never linked the emulator"
kill -TERM "$script_pid"
wait "$script_pid" 2>/dev/null
sleep 1
for pid in $(sed -n 's/^started: [a-z]* \([0-9]*\).*/\1/p' "$log"); do
  if kill -0 "$pid" 2>/dev/null; then
    fail "process $pid that the script started still runs"
  fi
done
echo "1 passed, 0 failed"

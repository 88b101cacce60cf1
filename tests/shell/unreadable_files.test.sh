#!/usr/bin/env bash
# ctest-label: shell history store
# The program starts with a folder where each of its files should be (the
# listening log and the remembered address): it reads them as an empty
# history and no remembered address, and connects to the unit named in
# HELIX_ADDRESS. Runs only inside a fresh namespace with nothing but loopback,
# with its own X server and session bus.
# Usage: bash tests/shell/unreadable_files.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane"

data="$XDG_DATA_HOME/app.dorvane.Dorvane"
mkdir -p "$data/listening-log.jsonl/inside" "$data/device.json/inside"

start_unit "$scratch/unit.log" 0 --log "$scratch/asked.log"
port=$UNIT_PORT
polls_reach() { [ "$(grep -c '"target":"/getStatus"' "$scratch/asked.log" || true)" -ge "$1" ]; }

HELIX_ADDRESS="127.0.0.1:$port" "$build/dorvane" >"$scratch/run.log" 2>&1 &
program=$!
pids+=($program)
connected() {
  grep -q "Connected to the Helix at 127\.0\.0\.1:$port\." "$scratch/run.log" || ! kill -0 "$program" 2>/dev/null
}
within 600 connected
grep -q "Connected to the Helix at 127\.0\.0\.1:$port\." "$scratch/run.log" ||
  fail "the program did not connect: $(tail -20 "$scratch/run.log")"
# It goes on for two more polls of the unit, so a repeated warning or a
# failed run loop has had its time to show.
seen=$(grep -c '"target":"/getStatus"' "$scratch/asked.log" || true)
within 300 polls_reach $((seen + 2)) ||
  fail "the program stopped asking the unit: $(tail -20 "$scratch/run.log")"
kill -0 "$program" 2>/dev/null || fail "the program ended: $(tail -20 "$scratch/run.log")"
! grep -q "run loop failed" "$scratch/run.log" || fail "the run loop failed: $(grep "run loop failed" "$scratch/run.log")"
# Saving the address over a folder fails, and says so once.
[ "$(grep -c "Could not remember the Helix's address: " "$scratch/run.log")" -eq 1 ] ||
  fail "expected one warning about the address: $(tail -20 "$scratch/run.log")"
[ -d "$data/listening-log.jsonl/inside" ] && [ -d "$data/device.json/inside" ] || fail "the folders were touched"
echo "ok   with folders in place of both files the program connects to the unit in HELIX_ADDRESS"

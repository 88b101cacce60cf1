#!/usr/bin/env bash
# ctest-label: shell history store
# The program starts with a folder where each of its files should be (the
# listening log and the remembered address): it reads them as an empty
# history and no remembered address, and connects to the unit named in
# HELIX_ADDRESS. Runs only inside a fresh namespace with nothing but loopback,
# with its own X server and session bus.
# Usage: bash tests/shell/unreadable_files.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: unreadable_files.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: unreadable_files.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

if [ "${DORVANE_UNREADABLE_TEST_INSIDE:-}" != 1 ]; then
  if [ ! -x "$build/dorvane" ]; then
    echo "unreadable_files.test.sh: skipped, the desktop program is not built in $build"
    exit 0
  fi
  isolated="$source/../shared/tools/isolated"
  [ -x "$isolated" ] || { echo "unreadable_files.test.sh: $isolated is missing" >&2; exit 1; }
  exec env DORVANE_UNREADABLE_TEST_INSIDE=1 "$isolated" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build" "$source"
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for _ in 1 2 3 4 5; do rm -rf "$scratch" 2>/dev/null && break; sleep 0.5; done
  return 0
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME=$scratch/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
export ASAN_OPTIONS=detect_leaks=0
data="$XDG_DATA_HOME/app.dorvane.Dorvane"
mkdir -p "$data/listening-log.jsonl/inside" "$data/device.json/inside"

"$build/fake_unit" 0 >"$scratch/unit.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.log" && break; sleep 0.05; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/unit.log")
[ -n "$port" ] || fail "the fake unit did not start: $(cat "$scratch/unit.log")"

HELIX_ADDRESS="127.0.0.1:$port" "$build/dorvane" >"$scratch/run.log" 2>&1 &
program=$!
pids+=($program)
for _ in $(seq 300); do
  grep -q "Connected to the Helix at 127\.0\.0\.1:$port\." "$scratch/run.log" && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
grep -q "Connected to the Helix at 127\.0\.0\.1:$port\." "$scratch/run.log" ||
  fail "the program did not connect: $(tail -20 "$scratch/run.log")"
sleep 1
kill -0 "$program" 2>/dev/null || fail "the program ended: $(tail -20 "$scratch/run.log")"
! grep -q "run loop failed" "$scratch/run.log" || fail "the run loop failed: $(grep "run loop failed" "$scratch/run.log")"
# Saving the address over a folder fails, and says so once.
[ "$(grep -c "Could not remember the Helix's address: " "$scratch/run.log")" -eq 1 ] ||
  fail "expected one warning about the address: $(tail -20 "$scratch/run.log")"
[ -d "$data/listening-log.jsonl/inside" ] && [ -d "$data/device.json/inside" ] || fail "the folders were touched"
echo "ok   with folders in place of both files the program connects to the unit in HELIX_ADDRESS"

#!/usr/bin/env bash
# ctest-label: netns session
# The session's whole cycle on real sockets in a test network of its own: it
# finds a unit by discovery, connects, loses it when it stops answering (the
# unit and its status stay on show while reconnecting), finds it again, and
# writes "device.json" once.
# Usage: bash tests/netns/session.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$(realpath "$0")")/checks.sh"

if [ "${1:-}" = --inside ]; then
  build=$2
  work=$(mktemp -d)
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  fail() { echo "FAIL: $*" >&2; echo "--- snapshots:" >&2; cat "$work/out" >&2 || true; exit 1; }

  # Unit 1, its pid in $unit to stop it; the trap stops it at the end too.
  unit_up() {
    local rc=0
    start_unit 1 || rc=$?
    unit=$unit_pid
    pids+=($unit)
    ((rc == 0)) || fail "the unit did not start"
  }
  # wait_for LINE COUNT SECONDS: until LINE has been published COUNT times.
  wait_for() {
    for _ in $(seq $(($3 * 10))); do
      [ "$(grep -cx "$1" "$work/out" || true)" -ge "$2" ] && return 0
      sleep 0.1
    done
    fail "no '$1' (x$2) within $3 s"
  }

  unit_up
  "$build/session_probe" "$work/data" 90 >"$work/out" 2>"$work/err" &
  pids+=($!)
  wait_for "connected $TESTNET_UNIT1_ADDR status" 1 15
  echo "ok   found by discovery and connected"
  expected=$(printf '{\n  "device": {\n    "host": "%s",\n    "port": 80\n  }\n}' "$TESTNET_UNIT1_ADDR")
  [ "$(cat "$work/data/device.json")" = "$expected" ] || fail "device.json holds $(cat "$work/data/device.json")"
  written=$(stat -c '%i %y' "$work/data/device.json")

  kill "$unit"
  wait "$unit" 2>/dev/null || true
  wait_for "reconnecting $TESTNET_UNIT1_ADDR status" 1 15
  echo "ok   lost, still on show while reconnecting"
  unit_up
  wait_for "connected $TESTNET_UNIT1_ADDR status" 2 30
  echo "ok   found again"
  [ "$(stat -c '%i %y' "$work/data/device.json")" = "$written" ] || fail "device.json was written again"
  echo "ok   device.json written once"
  exit 0
fi

build=$(cd "${1:?usage: session.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: session.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
for program in session_probe netns_unit; do
  [ -x "$build/$program" ] || { echo "session.test.sh: $build/$program is missing" >&2; exit 1; }
done
exec bash "$source/tests/netns/testnet" -- bash "$source/tests/netns/session.test.sh" --inside "$build"

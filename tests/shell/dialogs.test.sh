#!/usr/bin/env bash
# ctest-label: downloads
# The real program's file dialogs: GTK's native chooser goes through the
# desktop's file-chooser portal (GTK_USE_PORTAL=1), here a fake one on the
# test's own session bus; a folder picked there takes a download from a fake
# unit on loopback. Runs inside a fresh network namespace with nothing but
# loopback, with its own X server and session bus.
# Usage: bash tests/shell/dialogs.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: dialogs.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: dialogs.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

if [ "${DORVANE_DIALOGS_TEST_INSIDE:-}" != 1 ]; then
  if [ ! -x "$build/dorvane" ]; then
    echo "dialogs.test.sh: skipped, the desktop program is not built in $build"
    exit 0
  fi
  for tool in xvfb-run dbus-run-session WebKitWebDriver node; do
    command -v "$tool" >/dev/null || { echo "dialogs.test.sh: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  isolated="$source/../shared/tools/isolated"
  [ -x "$isolated" ] || { echo "dialogs.test.sh: $isolated is missing" >&2; exit 1; }
  exec env DORVANE_DIALOGS_TEST_INSIDE=1 "$isolated" \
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
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
folder="$scratch/Picked Folder"
mkdir -p "$folder"

/usr/bin/python3 "$source/tests/kit/fake_portal.py" serve "$folder" "$scratch/portal.log" &
pids+=($!)
for _ in $(seq 100); do
  gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    >/dev/null 2>&1 && break
  sleep 0.1
done

printf '{"/sdcard/Music/song.mp3": {"body": "the song bytes"}}' >"$scratch/routes.json"
"$build/fake_unit" 0 --routes "$scratch/routes.json" >"$scratch/unit.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.log" && break; sleep 0.05; done
UNIT_PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/unit.log")
[ -n "$UNIT_PORT" ] || fail "the fake unit did not start: $(cat "$scratch/unit.log")"

# The driver hands its environment on to the program it starts.
export HELIX_ADDRESS="127.0.0.1:$UNIT_PORT" GTK_USE_PORTAL=1
port=4464
WebKitWebDriver --port=$port >"$scratch/driver.log" 2>&1 &
pids+=($!)

node "$source/tests/shell/dialogs.mjs" $port "$build/dorvane" "$folder" || fail "the dialogs of the program"
[ "$(cat "$folder/Album/song.mp3")" = "the song bytes" ] || fail "the downloaded file does not hold the unit's bytes"
echo "ok   the file holds the unit's bytes"
[ "$(ls -A "$folder/Album")" = "song.mp3" ] || fail "more than the one file below the folder: $(ls -A "$folder/Album")"
printf 'OpenFile\t\t1\nSaveFile\tsong.mp3\t0\n' | cmp -s - "$scratch/portal.log" \
  || fail "the portal was asked otherwise: $(cat "$scratch/portal.log")"
echo "ok   the portal was asked for a folder, then to save song.mp3"

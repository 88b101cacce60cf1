#!/usr/bin/env bash
# ctest-label: shell
# The B-series library and playlists panes in the real window against a fake
# B-series unit with a scripted library on loopback (see ui_library.mjs).
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/ui_library.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: ui_library.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: ui_library.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

if [ "${DORVANE_UI_LIBRARY_INSIDE:-}" != 1 ]; then
  if [ ! -x "$build/dorvane" ] || [ ! -x "$build/fake_unit" ]; then
    echo "ui_library.test.sh: skipped, the desktop program is not built in $build"
    exit 0
  fi
  for tool in xvfb-run dbus-run-session WebKitWebDriver node; do
    command -v "$tool" >/dev/null || { echo "ui_library.test.sh: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  isolated="$source/../shared/tools/isolated"
  [ -x "$isolated" ] || { echo "ui_library.test.sh: $isolated is missing" >&2; exit 1; }
  exec env DORVANE_UI_LIBRARY_INSIDE=1 "$isolated" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build" "$source"
fi

# Inside the namespace from here on.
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
# GTK and GLib keep memory for the life of the process by design.
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$XDG_CONFIG_HOME"

cat >"$scratch/library.json" <<'JSON'
{
  "artists": [{"name": "ABBA"}],
  "albums": [{"name": "Gold", "artist": "ABBA"}, {"name": "Arrival", "artist": "ABBA"}],
  "tracks": [{"name": "Dancing Queen", "album": 1000001, "artist": "ABBA"}],
  "playlists": [{"name": "Road Trip", "tracks": [2000001]}],
  "presets": []
}
JSON
"$build/fake_unit" 0 --b-series b2cgi.fcgi --library "$scratch/library.json" --log "$scratch/asked.log" \
  >"$scratch/unit.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.out" && break; sleep 0.05; done
grep -q '^listening on' "$scratch/unit.out" || fail "the fake unit did not start: $(cat "$scratch/unit.out")"

port=4446
HELIX_ADDRESS=$(sed -n 's/^listening on //p' "$scratch/unit.out") \
  WebKitWebDriver --port=$port >"$scratch/driver.log" 2>&1 &
pids+=($!)
node "$source/tests/shell/ui_library.mjs" $port "$build/dorvane" "$scratch/asked.log" \
  || fail "the library panes (the unit saw: $(tail -5 "$scratch/asked.log" | tr '\n' ' '))"
echo "ui library test passed"

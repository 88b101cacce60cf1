#!/usr/bin/env bash
# ctest-label: shell
# The B-series CD and USB panes in the real window against the fake B-series
# unit on loopback (ui_bseries.mjs): a rip from the CD tab reaches the unit as
# its upload, and a USB folder lists and imports. Leaves a screenshot in
# BUILD_DIR/ui-bseries.png.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/ui_bseries.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: ui_bseries.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: ui_bseries.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

if [ "${DORVANE_UI_BSERIES_INSIDE:-}" != 1 ]; then
  if [ ! -x "$build/dorvane" ] || [ ! -x "$build/fake_unit" ]; then
    echo "ui_bseries.test.sh: skipped, the desktop program is not built in $build"
    exit 0
  fi
  for tool in xvfb-run dbus-run-session WebKitWebDriver node; do
    command -v "$tool" >/dev/null || { echo "ui_bseries.test.sh: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  isolated="$source/../shared/tools/isolated"
  [ -x "$isolated" ] || { echo "ui_bseries.test.sh: $isolated is missing" >&2; exit 1; }
  exec env DORVANE_UI_BSERIES_INSIDE=1 "$isolated" \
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

# A B-series unit with a disc in it and one USB drive, in its first port.
cat >"$scratch/status.json" <<'JSON'
{"source":"library","volume":25,"playing":false,"artist":"","album":"","track":"","cdloaded":true,
 "random":false,"background":"idle","cdstatus":"Ready","sonos":[],"sonosActive":[]}
JSON
cat >"$scratch/routes.json" <<'JSON'
{
  "/b2cgi.fcgi?getCDDB": {"json": [{"artist": "The Band", "album": "First Light", "art": "cddb-art-17",
                                    "tracks": ["Opening", "Second", ""]}]},
  "/b2cgi.fcgi?getDiscid": {"body": ""},
  "/b2cgi.fcgi?listDir&path=/usba": {"json": ["Music/"]},
  "/b2cgi.fcgi?listDir&path=/usbc": {"json": []},
  "/b2cgi.fcgi?listDir&path=/usba/Music": {"json": ["01 Intro.flac", "Live/", ".Trashes/", "cover.jpg"]}
}
JSON
export UNIT_LOG="$scratch/requests.log"
"$build/fake_unit" 0 "$scratch/status.json" --b-series b2cgi.fcgi --routes "$scratch/routes.json" --log "$UNIT_LOG" \
  >"$scratch/unit.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.out" && break; sleep 0.05; done
address=$(sed -n 's/^listening on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$scratch/unit.out")
[ -n "$address" ] || fail "the fake unit did not start: $(cat "$scratch/unit.out")"
export HELIX_ADDRESS=$address

port=4447
WebKitWebDriver --port=$port >"$scratch/driver.log" 2>&1 &
pids+=($!)

touch "$UNIT_LOG"
node "$source/tests/shell/ui_bseries.mjs" $port "$build/dorvane" "$UNIT_LOG" "$build/ui-bseries.png" \
  || fail "driving the B-series panes (the unit saw: $(tail -5 "$UNIT_LOG" | cut -c1-300 | tr '\n' ' '))"
[ -s "$build/ui-bseries.png" ] || fail "no screenshot"
echo "ui B-series panes test passed; screenshot: $build/ui-bseries.png"

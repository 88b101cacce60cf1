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
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node"

cat >"$scratch/library.json" <<'JSON'
{
  "artists": [{"name": "ABBA"}],
  "albums": [{"name": "Gold", "artist": "ABBA"}, {"name": "Arrival", "artist": "ABBA"}],
  "tracks": [{"name": "Dancing Queen", "album": 1000001, "artist": "ABBA"}],
  "playlists": [{"name": "Road Trip", "tracks": [2000001]}],
  "presets": []
}
JSON
start_unit "$scratch/unit.out" 0 --b-series b2cgi.fcgi --library "$scratch/library.json" --log "$scratch/asked.log"

port=4446
start_driver $port HELIX_ADDRESS="$UNIT_ADDRESS"
node "$source/tests/shell/ui_library.mjs" $port "$build/dorvane" "$scratch/asked.log" \
  || fail "the library panes (the unit saw: $(tail -5 "$scratch/asked.log" | tr '\n' ' '))"
echo "ui library test passed"

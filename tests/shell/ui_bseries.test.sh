#!/usr/bin/env bash
# ctest-label: shell
# The B-series CD and USB panes in the real window against the fake B-series
# unit on loopback (ui_bseries.mjs): a disc lookup the unit refuses leaves no
# notice, a rip from the CD tab reaches the unit as its upload, a USB folder
# lists and imports, and at every width from 768 px each library tab is whole
# and taken by a click at its centre. Leaves a screenshot in
# BUILD_DIR/ui-bseries.png, and the window at 768, 980 and 1280 px in both
# themes in BUILD_DIR/ui-shots/window-bseries-library-*.png.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/ui_bseries.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
# A screen with room for a window 1280 px wide.
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node xdotool import" --screens 1600x1000x24

# A B-series unit with a disc in it and one USB drive, in its first port; it
# cannot give the disc's id.
cat >"$scratch/status.json" <<'JSON'
{"source":"library","volume":25,"playing":false,"artist":"","album":"","track":"","cdloaded":true,
 "random":false,"background":"idle","cdstatus":"Ready","sonos":[],"sonosActive":[]}
JSON
cat >"$scratch/routes.json" <<'JSON'
{
  "/b2cgi.fcgi?getCDDB": {"json": [{"artist": "The Band", "album": "First Light", "art": "cddb-art-17",
                                    "tracks": ["Opening", "Second", ""]}]},
  "/b2cgi.fcgi?getDiscid": {"status": 404},
  "/b2cgi.fcgi?listDir&path=/usba": {"json": ["Music/"]},
  "/b2cgi.fcgi?listDir&path=/usbc": {"json": []},
  "/b2cgi.fcgi?listDir&path=/usba/Music": {"json": ["01 Intro.flac", "Live/", ".Trashes/", "cover.jpg"]}
}
JSON
export UNIT_LOG="$scratch/requests.log"
start_unit "$scratch/unit.out" 0 "$scratch/status.json" --b-series b2cgi.fcgi --routes "$scratch/routes.json" --log "$UNIT_LOG"
export HELIX_ADDRESS=$UNIT_ADDRESS

port=4447
start_driver $port

touch "$UNIT_LOG"
mkdir -p "$scratch/ui-shots" "$build/ui-shots"
node "$source/tests/shell/ui_bseries.mjs" $port "$build/dorvane" "$UNIT_LOG" "$scratch/ui-bseries.png" "$scratch/ui-shots" \
  || fail "driving the B-series panes (the unit saw: $(tail -5 "$UNIT_LOG" | cut -c1-300 | tr '\n' ' '))"
keep_shots ui-bseries.png ui-shots/window-bseries-library-{dark,light}-{768,980,1280}.png
echo "ui B-series panes test passed; screenshot: $build/ui-bseries.png"

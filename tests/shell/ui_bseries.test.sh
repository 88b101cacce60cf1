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
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node"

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
start_unit "$scratch/unit.out" 0 "$scratch/status.json" --b-series b2cgi.fcgi --routes "$scratch/routes.json" --log "$UNIT_LOG"
export HELIX_ADDRESS=$UNIT_ADDRESS

port=4447
start_driver $port

touch "$UNIT_LOG"
node "$source/tests/shell/ui_bseries.mjs" $port "$build/dorvane" "$UNIT_LOG" "$scratch/ui-bseries.png" \
  || fail "driving the B-series panes (the unit saw: $(tail -5 "$UNIT_LOG" | cut -c1-300 | tr '\n' ' '))"
keep_shots ui-bseries.png
echo "ui B-series panes test passed; screenshot: $build/ui-bseries.png"

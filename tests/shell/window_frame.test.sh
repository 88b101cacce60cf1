#!/usr/bin/env bash
# ctest-label: shell
# The window's frame in the real window (window_frame.mjs): under openbox the
# page reaches the window's top with the desktop's window buttons over its
# header's ends, following the desktop's button layout, the header drags,
# maximises and restores the window and its frame resizes it; on a small
# screen, under openbox and with no window manager at all, the whole window
# fits and the fit's line gives the page's real size; screenshots of both
# unit families at 980 and 768 px, light and dark, go to
# BUILD_DIR/window-frame-*.png.
# Usage: bash tests/shell/window_frame.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node xdotool xwininfo xprop openbox" \
  --screens "1280x900x24 1100x700x24 1100x700x24"
read -r small_managed small_bare <<<"$MORE_DISPLAYS"
log="$XDG_STATE_HOME/app.dorvane.Dorvane/Dorvane.log"
data="$XDG_DATA_HOME/app.dorvane.Dorvane"

# A Helix that plays.
start_unit "$scratch/unit.out" 0
paused=$(node -e "fetch('http://$UNIT_ADDRESS/getStatus').then((r) => r.text()).then((t) => process.stdout.write(t))")
kill "$UNIT_PID"; wait "$UNIT_PID" 2>/dev/null || true
node -e "process.stdout.write(JSON.stringify({ ...JSON.parse(process.argv[1]), Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis', Album: 'Kind of Blue' }))" \
  "$paused" >"$scratch/helix.json"
start_unit "$scratch/unit.out" "$UNIT_PORT" "$scratch/helix.json"
helix=$UNIT_ADDRESS

window_manager "$scratch/openbox.log"
DISPLAY=$small_managed window_manager "$scratch/openbox-small.log"

# One window button at each end of the header.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-decoration-layout=minimize:maximize\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
echo "# the title bar under openbox"
start_driver 4450 HELIX_ADDRESS="$helix"
node "$source/tests/shell/window_frame.mjs" 4450 "$build/dorvane" title "$scratch/window-frame" || fail "the title bar"
rm "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"

fit() {
  local name=$1 display=$2 port=$3
  rm -f "$data/window-state.json" "$log"
  start_driver "$port" HELIX_ADDRESS="$helix" DISPLAY="$display"
  DISPLAY=$display FIT_SCREEN=1100x700 FIT_LOG=$log \
    node "$source/tests/shell/window_frame.mjs" "$port" "$build/dorvane" fit "$scratch/window-frame-$name" \
    || fail "the window on a small screen, $name"
}
echo "# a small screen under openbox"
fit small-openbox "$small_managed" 4451
echo "# a small screen with no window manager"
fit small-bare "$small_bare" 4452

echo "# both unit families at 980 and 768 px"
rm -f "$data/window-state.json" "$data/device.json"
start_driver 4453 HELIX_ADDRESS="$helix"
node "$source/tests/shell/window_frame.mjs" 4453 "$build/dorvane" shots "$scratch/window-frame-helix" || fail "the Helix's pictures"
cat >"$scratch/bseries.json" <<'JSON'
{"source":"library","volume":25,"playing":true,"artist":"Miles Davis","album":"Kind of Blue","track":"Blue in Green",
 "cdloaded":true,"random":false,"background":"idle","cdstatus":"Ready","sonos":[],"sonosActive":[]}
JSON
start_unit "$scratch/bseries.out" 0 "$scratch/bseries.json" --b-series b2cgi.fcgi
# A first start as well: the page's stored preferences go too, or the B-series
# unit's light pictures would show the dark appearance the Helix's run left.
rm -rf "$data/window-state.json" "$data/device.json" "$data/webview"
start_driver 4454 HELIX_ADDRESS="$UNIT_ADDRESS"
node "$source/tests/shell/window_frame.mjs" 4454 "$build/dorvane" shots "$scratch/window-frame-bseries" || fail "the B-series unit's pictures"

shots=()
for f in "$scratch"/window-frame-*.png; do shots+=("$(basename "$f")"); done
keep_shots "${shots[@]}"
echo "window frame test passed; screenshots: $build/window-frame-*.png"

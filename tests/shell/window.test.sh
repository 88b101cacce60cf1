#!/usr/bin/env bash
# ctest-label: shell
# Drives the real window through WebKitWebDriver: the embedded page loads
# under its security policy, window.__dorvane carries every reply kind and
# events in order, the page is kept to its permissions, play and volume from
# the page reach the unit, and a second launch shows the first window instead
# of opening another. Leaves a screenshot in BUILD_DIR/shell-window.png. The
# WebDriver client is tests/shell/drive.mjs; each page smoke is a script beside it.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/window.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane dorvane_fake_core" --tools "WebKitWebDriver node xdotool xprop openbox"

# The desktop's default handler for https links, replaced by one that notes
# what it was asked to open, so no browser starts.
record_links

# A fake unit on loopback for the real program, named in HELIX_ADDRESS, which
# the driver hands on to the program it starts.
export UNIT_STATUS="$scratch/unit-status.json"
start_unit "$scratch/unit.log" 0
# Its status, to be edited by the driver: the unit's own default, paused.
export UNIT_PLAYING=$(node -e "fetch('http://127.0.0.1:$UNIT_PORT/getStatus').then((r) => r.text()).then((t) => process.stdout.write(t))" 2>/dev/null || true)
[ -n "$UNIT_PLAYING" ] || fail "the fake unit does not answer"
printf '%s' "$UNIT_PLAYING" >"$UNIT_STATUS"
kill "$UNIT_PID"; wait "$UNIT_PID" 2>/dev/null || true
start_unit "$scratch/unit.log" "$UNIT_PORT" "$UNIT_STATUS"
export UNIT_PID UNIT_PORT HELIX_ADDRESS=$UNIT_ADDRESS

# Replies keep the core's key order: the core's own text for the real
# program's snapshot, and a listing-shaped reply for the scripted core.
export SNAPSHOT_TEXT="$build/snapshot_text"
[ -x "$SNAPSHOT_TEXT" ] || fail "$SNAPSHOT_TEXT is not built"
export FAKE_LISTING="$scratch/listing.json"
node -e '
  const kinds = ["folder", "station", "podcast"]
  const items = Array.from({ length: 40 }, (_, i) => ({
    name: `Station ${i} & "friends" it\x27s \\ \u2028 \u00e9`, desc: i % 3 ? null : `Genre ${i}`, logo: `https://logos.example/${i}.png`,
    kind: kinds[i % 3], zeta: i, alpha: { year: 2000 + i, tags: ["x", { ok: true, by: null }], id: `s${i}` },
  }))
  process.stdout.write(JSON.stringify({ trail: ["Top", "Genres"], items, more: false, count: items.length }))
' >"$FAKE_LISTING"

port=4444
start_driver $port

echo "# the real program, driven, against a fake unit on loopback"
node "$source/tests/shell/window.mjs" $port "$build/dorvane" program "$scratch/shell-window.png" || fail "driving the program"
keep_shots shell-window.png
lines=$(wc -l <"$XDG_DATA_HOME/app.dorvane.Dorvane/listening-log.jsonl")
[ "$lines" -eq 1 ] || fail "expected one line in the history file, found $lines"
echo "ok   the history file holds one line"
echo "# the page's store: play and volume reach the unit"
node "$source/tests/shell/unit_recorder.mjs" "$UNIT_PORT" "$scratch/asked.log" >"$scratch/recorder.log" 2>&1 &
pids+=($!)
within 300 grep -q '^listening on' "$scratch/recorder.log" || fail "the recorder did not start: $(cat "$scratch/recorder.log")"
rm -f "$XDG_DATA_HOME/app.dorvane.Dorvane/device.json"
# The driver hands its own environment to the program: a second one names the recorder.
start_driver $((port + 1)) HELIX_ADDRESS="$(sed -n 's/^listening on //p' "$scratch/recorder.log")"
node "$source/tests/shell/ui_store.mjs" $((port + 1)) "$build/dorvane" "$scratch/asked.log" || fail "play and volume from the page"
echo "# the library panes: the card's files and the radio directory reach the unit"
printf '%s' '{"version":"2.4.1","zone":"Main","zones":["Main"],"Source":"SD","Volume":30,"Playing":0,"SDMounted":1,"cdReady":0,"artFlag":0,"qfd":0,"ip":"127.0.0.1","breadcrumbs":"Internet Radio"}' \
  >"$scratch/panes-status.json"
cat >"$scratch/panes-routes.json" <<'EOF'
{
  "/getFiles?path=/sdcard": {"json": [{"name": "Live", "type": 2}, "01 Intro.flac", "booklet.pdf", "cover.jpg", ".hidden"]},
  "/getFiles?path=/sdcard/Live": {"json": []},
  "/playFile?path=/sdcard/01%20Intro.flac": {"body": "OK"},
  "/vTunerTop": {"json": [{"name": "Jazz", "type": "dir"}, "Radio One"]},
  "/vTunerItem?index=0": {"json": ["Smooth One"]}
}
EOF
main_unit=$UNIT_PID
start_unit "$scratch/panes-unit.log" 0 "$scratch/panes-status.json" --routes "$scratch/panes-routes.json" \
  --log "$scratch/panes-asked.log"
UNIT_PID=$main_unit
rm -f "$XDG_DATA_HOME/app.dorvane.Dorvane/device.json"
start_driver $((port + 2)) HELIX_ADDRESS="$UNIT_ADDRESS"
node "$source/tests/shell/ui_panes.mjs" $((port + 2)) "$build/dorvane" "$scratch/panes-asked.log" || fail "the library panes"
unset HELIX_ADDRESS
echo "# the shell with a scripted core"
node "$source/tests/shell/window.mjs" $port "$build/dorvane_fake_core" bridge "" || fail "bridge round trips"
grep -qx 'https://dorvane.app/terms/' "$OPENED" 2>/dev/null || fail "the listed link did not reach the desktop's handler"
[ "$(wc -l <"$OPENED")" -eq 1 ] || fail "the handler was asked to open more than the one listed link"
log="$XDG_STATE_HOME/app.dorvane.Dorvane/Dorvane.log"
grep -q '\[dorvane_lib\] \[warning\] The window does not show https://example.com/\.' "$log" \
  || fail "the refused navigation is not in $log"
grep -q '\[dorvane_lib\] \[warning\] Could not update the interface: .' "$log" \
  || fail "the event whose script failed in the page is not in $log"
echo "ok   the log file holds the shell's lines"

echo "# single instance"
visible() { xdotool search --onlyvisible --name '^Dorvane$' 2>/dev/null || true; }
"$build/dorvane" >"$scratch/first.log" 2>&1 &
first=$!
pids+=($first)
for _ in $(seq 300); do [ -n "$(visible)" ] && break; sleep 0.2; done
window=$(visible)
[ "$(echo "$window" | wc -w)" -eq 1 ] || fail "expected one visible Dorvane window, got '$window'"
# With or without arguments: a later launch's arguments mean nothing to the
# running program.
for args in "" "anything" "--an-option file.txt"; do
  xdotool windowunmap "$window"
  for _ in $(seq 200); do [ -z "$(visible)" ] && break; sleep 0.1; done
  [ -z "$(visible)" ] || fail "the window did not hide"
  # shellcheck disable=SC2086
  timeout 60 "$build/dorvane" $args >"$scratch/second.log" 2>&1 \
    || fail "the second launch '$args' exited with $?: $(cat "$scratch/second.log")"
  for _ in $(seq 200); do [ -n "$(visible)" ] && break; sleep 0.1; done
  [ "$(visible)" = "$window" ] || fail "the second launch '$args' did not show the first window (visible: '$(visible)')"
  kill -0 "$first" || fail "the first instance ended"
  echo "ok   a second launch '$args' exits 0 and shows the first window"
done

# Minimised, under a window manager: a second launch restores the window and
# gives it the focus.
window_manager "$scratch/openbox.log"
iconic() { xprop -id "$window" WM_STATE | grep -q 'window state: Iconic'; }
normal() { xprop -id "$window" WM_STATE | grep -q 'window state: Normal'; }
active() { [ "$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*')" = "$(printf '0x%x' "$window")" ]; }
within 300 normal || fail "the window manager did not take the window: $(xprop -id "$window" WM_STATE)"
xdotool windowminimize --sync "$window"
within 300 iconic || fail "the window was not minimised: $(xprop -id "$window" WM_STATE)"
[ -z "$(visible)" ] || fail "the minimised window is still on show"
timeout 60 "$build/dorvane" >"$scratch/second.log" 2>&1 \
  || fail "the second launch exited with $?: $(cat "$scratch/second.log")"
within 300 normal || fail "the second launch did not restore the window: $(xprop -id "$window" WM_STATE)"
[ "$(visible)" = "$window" ] || fail "the restored window is not on show (visible: '$(visible)')"
within 300 active || fail "the restored window has no focus: $(xprop -root _NET_ACTIVE_WINDOW)"
echo "ok   a second launch restores the minimised window and focuses it"

# Closing the window the way a desktop's close button does ends the program
# cleanly: its core stops while everything it uses is still there.
cat >"$scratch/close_window.c" <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char **argv) {
  if (argc != 2) return 2;
  Display *display = XOpenDisplay(NULL);
  if (!display) return 1;
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = strtoul(argv[1], NULL, 0);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
EOF
gcc -o "$scratch/close_window" "$scratch/close_window.c" -lX11 || fail "cannot build the window closer"
"$scratch/close_window" "$window" || fail "cannot ask the window to close"
for _ in $(seq 300); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the program did not end when its window closed"
status=0
wait "$first" || status=$?
[ "$status" -eq 0 ] || fail "closing the window ended the program with $status: $(tail -5 "$scratch/first.log")"
echo "ok   closing the window ends the program with 0"
echo "window test passed; screenshot: $build/shell-window.png"

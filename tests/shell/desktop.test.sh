#!/usr/bin/env bash
# ctest-label: shell app
# The desktop around the page, driven from outside as a desktop would: the
# tray menu read and clicked through a fake tray host on the session bus, the
# Help menu read and activated over D-Bus, closing, full screen, focus and the
# window's size across runs under a real window manager, the screen fit on a
# small screen, and the media keys through the desktop's media-player
# interface and key grabs.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server, window
# manager and session bus inside it.
# Usage: bash tests/shell/desktop.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
# The second screen is the small one, for the screen fit.
window_prologue "$@" --built dorvane --tools "openbox wmctrl xdotool xprop xwininfo gdbus WebKitWebDriver node" \
  --screens "1280x900x24 1280x700x24"

/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null \
  || fail "the system's python3 has no GLib bindings (run scripts/setup)"
fail() {
  echo "FAIL: $*" >&2
  for f in "$scratch"/program-*.log; do [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }; done >&2
  exit 1
}
now_ms() { date +%s%3N; }

data="$XDG_DATA_HOME/app.dorvane.Dorvane"
log="$XDG_STATE_HOME/app.dorvane.Dorvane/Dorvane.log"

# The desktop's handler for https links notes what it was asked to open.
record_links

window_manager "$scratch/openbox.log"

# A fake unit on loopback that notes every request with its time, one JSON
# line each.
unit_log=$scratch/unit-requests.log
: >"$unit_log"
start_unit "$scratch/unit.log" 0
pid=$UNIT_PID
port=$UNIT_PORT
paused=$(curl -s "http://127.0.0.1:$port/getStatus" 2>/dev/null || node -e "fetch('http://127.0.0.1:$port/getStatus').then((r) => r.text()).then((t) => process.stdout.write(t))")
kill "$pid"; wait "$pid" 2>/dev/null || true
[ -n "$paused" ] || fail "the fake unit does not answer"
unit_status=$scratch/unit-status.json
printf '%s' "$paused" >"$unit_status"
start_unit "$scratch/unit.log" "$port" "$unit_status" --log "$unit_log"
unit_plays() {
  node -e "const s = JSON.parse(process.argv[1]); Object.assign(s, { Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis', Album: 'Kind of Blue' }); process.stdout.write(JSON.stringify(s))" "$paused" >"$unit_status"
  kill -HUP "$UNIT_PID"
}
requests() { grep -cF "\"method\":\"GET\",\"target\":\"$1\"," "$unit_log" || true; }
# For `within`, which runs its command again each time.
requests_are() { [ "$(requests "$1")" -eq "$2" ]; }
requests_over() { [ "$(requests "$1")" -gt "$2" ]; }
# The times (wall-clock milliseconds) of the unit's status requests.
poll_times() { sed -n 's/^{"at":\([0-9]*\),"method":"GET","target":"\/getStatus",.*/\1/p' "$unit_log"; }
polls_after() { [ "$(poll_times | awk -v t="$1" '$1 > t' | wc -l)" -gt 0 ]; }

host=/usr/bin/python3
tray_items=$scratch/tray-items
start_tray_host() {
  : >"$tray_items"
  "$host" "$source/tests/kit/fake_tray_host.py" serve "$tray_items" >"$scratch/tray-host.log" 2>&1 &
  TRAY_HOST=$!
  pids+=($TRAY_HOST)
  within 300 grep -q 'watcher ready' "$scratch/tray-host.log" || fail "the fake tray host did not start"
}
tray_menu() { "$host" "$source/tests/kit/fake_tray_host.py" menu "$tray_items"; }
tray_click() { "$host" "$source/tests/kit/fake_tray_host.py" click "$tray_items" "$1"; }
now_label() { tray_menu | sed -n '2p' | cut -f4; }

visible() { xdotool search --onlyvisible --name '^Dorvane$' 2>/dev/null | head -1; }
shown() { [ -n "$(visible)" ]; }
hidden() { [ -z "$(visible)" ]; }
# Starts the program; its pid in PROGRAM.
start_program() {
  local name=$1; shift
  env "$@" "$build/dorvane" >"$scratch/program-$name.log" 2>&1 &
  PROGRAM=$!
  pids+=($PROGRAM)
  within 300 shown || fail "$name: no window"
  WINDOW=$(visible)
}
# A child that ended but was not waited for is still there, as a zombie.
running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat"; }
ended_with() {
  within 300 bash -c "! { [ -r /proc/$PROGRAM/stat ] && ! grep -q '^[0-9]* (.*) Z' /proc/$PROGRAM/stat; }" \
    || fail "the program did not end"
  local status=0
  wait "$PROGRAM" || status=$?
  [ "$status" -eq "$1" ] || fail "the program ended with $status, expected $1"
}
# The window manager's close button.
close_window() { wmctrl -i -c "$1"; }
geometry() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
is_fullscreen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }

echo "# the tray and the Help menu, with no unit"
start_tray_host
start_program tray
within 300 test -s "$tray_items" || fail "the tray icon never reached the tray host"
within 300 bash -c "[ \"\$($host $source/tests/kit/fake_tray_host.py menu $tray_items | sed -n 2p | cut -f4)\" = 'Not connected to a Viroziv' ]" \
  || fail "the first item reads '$(now_label)'"
menu=$(tray_menu | cut -f2-)
expected=$(printf '%s\n' helix \
  $'standard\tdisabled\tNot connected to a Viroziv' $'separator\tenabled\t' \
  $'standard\tenabled\tPlay / Stop' $'standard\tenabled\tNext' $'standard\tenabled\tBack' \
  $'separator\tenabled\t' $'standard\tenabled\tShow Dorvane' $'standard\tenabled\tQuit')
[ "$menu" = "$expected" ] || fail "the tray menu reads:
$menu"
ok "the tray icon \"helix\" with its menu in order"
grep -q 'screen_fit' "$log" && fail "the window was fitted on a screen it fits"
ok "a window that fits is left alone"

tray_click Next
line='\[dorvane_lib\] \[warning\] Next was not sent: Not connected to a Viroziv\.$'
within 300 grep -q "$line" "$log" || fail "no warning for Next without a unit"
[ "$(grep -c "$line" "$log")" -eq 1 ] || fail "more than one warning for one Next"
[ "$(requests '/Event?key=next')" -eq 0 ] || fail "Next without a unit sent something"
ok "Next with no unit writes the warning and sends nothing"

menus=$(gdbus call --session --dest app.dorvane.Dorvane --object-path /app/dorvane/Dorvane/menus/menubar \
  --method org.gtk.Menus.Start "[0,1,2]")
help_labels=$(grep -o "'label': <'[^']*'>" <<<"$menus" | sed "s/'label': <'\(.*\)'>/\1/" | paste -sd '|')
[ "$help_labels" = 'Help|Dorvane Website|News on Reddit…|Help on Discord…|Contact the Developer…|Support Dorvane on Ko-fi…|Privacy Policy|Terms' ] \
  || fail "the Help menu reads $help_labels"
grep -q "(1, 0, \[{':section': <(uint32 1, uint32 1)>}, {':section': <(uint32 1, uint32 2)>}\])" <<<"$menus" \
  || fail "the Help menu is not two sections: $menus"
grep -q "(1, 1, \[{'action': <'app.help'>, 'target': <'help:website'>, 'label': <'Dorvane Website'>}, .*'help:support'.*\]), (1, 2, \[{'action': <'app.help'>, 'target': <'help:privacy'>" <<<"$menus" \
  || fail "the sections split in the wrong place: $menus"
ok "the Help menu: seven entries in two sections, the second from Privacy Policy"
gdbus call --session --dest app.dorvane.Dorvane --object-path /app/dorvane/Dorvane \
  --method org.gtk.Actions.Activate help "[<'help:terms'>]" "{}" >/dev/null
within 300 grep -qx 'https://dorvane.app/terms/' "$OPENED" || fail "Terms did not open the terms page"
gdbus call --session --dest app.dorvane.Dorvane --object-path /app/dorvane/Dorvane \
  --method org.gtk.Actions.Activate help "[<'help:nope'>]" "{}" >/dev/null
sleep 1
[ "$(wc -l <"$OPENED")" -eq 1 ] || fail "an unknown Help id opened something: $(cat "$OPENED")"
ok "Terms opens the terms page; an unknown id opens nothing"

echo "# closing, full screen and the window's size"
close_window "$WINDOW"
within 300 hidden || fail "closing with a tray host did not hide the window"
running "$PROGRAM" || fail "closing ended the program"
tray_click "Show Dorvane"
within 300 shown || fail "Show Dorvane did not bring the window back"
ok "closing hides the window while a tray shows the icon; Show Dorvane brings it back"

# The X server's own times of what happens to the window (its properties'
# changes, in server milliseconds), so that the gaps between them do not
# depend on how soon this script looks.
cat >"$scratch/watch_window.c" <<'C'
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
// Prints "TIME ATOM new|deleted [fullscreen]" for each property change of
// the window.
int main(int argc, char **argv) {
  if (argc != 2) return 2;
  Display *display = XOpenDisplay(NULL);
  if (!display) return 1;
  Window window = strtoul(argv[1], NULL, 0);
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XSelectInput(display, window, PropertyChangeMask);
  XSync(display, False);
  printf("watching\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != PropertyNotify) continue;
    XPropertyEvent *p = &event.xproperty;
    int fullscreen = 0;
    if (p->atom == state && p->state == PropertyNewValue) {
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char *data = NULL;
      if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) == Success && data) {
        for (unsigned long i = 0; i < n; i++) fullscreen |= ((Atom *)data)[i] == full;
        XFree(data);
      }
    }
    char *name = XGetAtomName(display, p->atom);
    printf("%lu %s %s%s\n", p->time, name, p->state == PropertyNewValue ? "new" : "deleted", fullscreen ? " fullscreen" : "");
    fflush(stdout);
    XFree(name);
  }
}
C
gcc -o "$scratch/watch_window" "$scratch/watch_window.c" -lX11 || fail "cannot build the window watcher"
wmctrl -i -r "$WINDOW" -b add,fullscreen
within 300 is_fullscreen "$WINDOW" || fail "the window did not go full screen"
sleep 0.5
"$scratch/watch_window" "$WINDOW" >"$scratch/watch.log" 2>&1 &
watcher=$!
pids+=($watcher)
within 300 grep -q '^watching' "$scratch/watch.log" || fail "the window watcher did not start"
# A mark of our own on the window gives the close its server time.
xprop -id "$WINDOW" -f _DORVANE_TEST_CLOSE 8s -set _DORVANE_TEST_CLOSE now
close_window "$WINDOW"
within 300 bash -c "! xprop -id $WINDOW _NET_WM_STATE | grep -q FULLSCREEN" || fail "the window stayed in full screen"
within 300 hidden || fail "the window was not hidden after full screen"
# The window manager takes its state away once the program has hidden it.
within 300 grep -q ' WM_STATE deleted$' "$scratch/watch.log" || fail "no end of the window's state: $(cat "$scratch/watch.log")"
kill "$watcher"
closed=$(awk '$2 == "_DORVANE_TEST_CLOSE" {print $1; exit}' "$scratch/watch.log")
left=$(awk -v c="$closed" '$1 >= c && $2 == "_NET_WM_STATE" && $3 == "new" && $4 != "fullscreen" {print $1; exit}' "$scratch/watch.log")
gone=$(awk -v l="${left:-0}" '$1 >= l && $2 == "WM_STATE" && $3 == "deleted" {print $1; exit}' "$scratch/watch.log")
[ -n "$left" ] && [ -n "$gone" ] || fail "the window's changes, out of order: $(cat "$scratch/watch.log")"
after=$((gone - left))
# It waits for the window to be out of full screen, then for the animation;
# waiting out all its checks instead (30 of 100 ms, then the 700) could not
# hide it before 3.7 s after the close.
[ "$after" -ge 600 ] && [ "$((gone - closed))" -lt 3700 ] \
  || fail "hidden ${after} ms after leaving full screen ($((gone - closed)) ms after the close)"
running "$PROGRAM" || fail "the program ended"
ok "closing in full screen leaves it, then hides about 0.7 s later (${after} ms)"

tray_click "Show Dorvane"
within 300 shown || fail "Show Dorvane did not bring the window back"
WINDOW=$(visible)
xdotool windowsize "$WINDOW" 1040 700
within 300 bash -c "[ \"\$(xwininfo -id $WINDOW | awk '/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w \"x\" h}')\" = 1040x700 ]" \
  || fail "the window did not take the new size: $(geometry "$WINDOW")"
sleep 0.5
tray_click Quit
ended_with 0
[ -s "$data/window-state.json" ] || fail "no window state was stored"
start_program again
within 300 eval '[ "$(geometry "$WINDOW")" = 1040x700 ]' || true
[ "$(geometry "$WINDOW")" = 1040x700 ] || fail "the size after a restart is $(geometry "$WINDOW")"
ok "Quit exits 0, and the window's size survives a restart"
tray_click Quit
ended_with 0

echo "# a unit that plays, and the focus"
start_program unit HELIX_ADDRESS="127.0.0.1:$port"
within 300 bash -c "[ \"\$($host $source/tests/kit/fake_tray_host.py menu $tray_items | sed -n 2p | cut -f4)\" = 'Nothing playing' ]" \
  || fail "connected, the first item reads '$(now_label)'"
unit_plays
within 300 bash -c "[ \"\$($host $source/tests/kit/fake_tray_host.py menu $tray_items | sed -n 2p | cut -f4)\" = 'Blue in Green — Miles Davis' ]" \
  || fail "playing, the first item reads '$(now_label)'"
ok "the first item follows the unit: Nothing playing, then the track and artist"
tray_click Next
within 300 requests_are '/Event?key=next' 1 || fail "Next did not reach the unit"
tray_click "Play / Stop"
within 300 requests_are '/Event?key=play' 1 || fail "Play / Stop did not reach the unit"
ok "Next and Play / Stop reach the unit"

# Unfocused, the session asks the unit 3 s after the answer to its last
# poll; a gain of focus brings a poll 150 ms later. So a poll sooner than 3 s
# after the last one before the focus is the focus's own, however slow the
# machine. A round where the focus came late in the wait (this script was
# held up) or the program heard of it late is tried again.
focus_round() {
  xdotool windowminimize --sync "$WINDOW"
  sleep 0.5
  local polls
  polls=$(requests /getStatus)
  within 300 requests_over /getStatus "$polls" || fail "no poll while unfocused"
  sleep 0.5
  focused=$(now_ms)
  xdotool windowactivate --sync "$WINDOW"
  within 300 polls_after "$focused" || fail "no poll after the focus"
  last=$(poll_times | awk -v t="$focused" '$1 <= t' | tail -1)
  first=$(poll_times | awk -v t="$focused" '$1 > t {print $1; exit}')
  [ "$((focused - last))" -lt 2000 ] && [ "$((first - last))" -lt 3000 ]
}
for round in 1 2 3; do
  focus_round && break
  echo "#    round $round: the focus $((focused - last)) ms into the wait, the poll $((first - focused)) ms after it"
  [ "$round" -lt 3 ] || fail "the first poll came $((first - focused)) ms after the focus, $((first - last)) ms after the last poll"
done
ok "a gain of focus brings a poll before the unfocused wait is out ($((first - focused)) ms after it)"
tray_click Quit
ended_with 0

echo "# the media keys"
cat >"$scratch/keys.mjs" <<'JS'
// Turns the media keys on and off through the page, as its settings do, and
// presses them from outside between.
import { execFileSync, spawn } from 'node:child_process'
import { readFileSync } from 'node:fs'
const [, , port, program] = process.argv
const base = `http://127.0.0.1:${port}`
const call = async (method, path, body) => {
  const r = await fetch(base + path, { method, headers: { 'content-type': 'application/json' },
                                       body: body === undefined ? undefined : JSON.stringify(body) })
  const reply = await r.json()
  if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply)}`)
  return reply.value
}
for (let i = 0; ; i++) {
  try { await call('GET', '/status'); break } catch (e) { if (i > 100) throw e; await new Promise((r) => setTimeout(r, 100)) }
}
const { sessionId: id } = await call('POST', '/session', {
  capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } } })
const page = (body) => call('POST', `/session/${id}/execute/async`, {
  script: `const done = arguments[arguments.length - 1];
           (async () => { ${body} })().then((v) => done({ v: JSON.stringify(v) }), (e) => done({ v: JSON.stringify({ thrown: e }) }))`,
  args: [] }).then((r) => r.v)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const gdbus = (...args) => execFileSync('gdbus', ['call', '--session', ...args], { encoding: 'utf8' }).trim()
const player = ['--dest', 'org.mpris.MediaPlayer2.dorvane', '--object-path', '/org/mpris/MediaPlayer2']
const count = (target) => readFileSync(process.env.UNIT_LOG, 'utf8').split('\n').filter((l) => l.includes(`"method":"GET","target":${JSON.stringify(target)},`)).length
const until = async (f) => { for (let i = 0; i < 300 && !f(); i++) await sleep(100); return f() }
let failures = 0
const expect = (what, ok, detail) => { if (ok) console.log(`ok   ${what}`); else { failures++; console.log(`FAIL ${what}: ${detail}`) } }
const owned = () => gdbus('--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
                          '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.mpris.MediaPlayer2.dorvane')
try {
  for (let i = 0; !(await page('return !!window.__dorvane')).includes('true'); i++) {
    if (i > 300) throw new Error('the page did not come up')
    await sleep(100)
  }
  for (let i = 0; i < 300 && !(await page(`return (await window.__dorvane.invoke('helix_snapshot')).phase`)).includes('connected'); i++) await sleep(100)
  expect('before the keys are on, no player on the bus', owned() === '(false,)', owned())
  const on = await page(`return await window.__dorvane.invoke('helix_media_keys', { enabled: true })`)
  expect('helix_media_keys true replies null', on === 'null', on)
  expect('the player is on the bus', owned() === '(true,)', owned())
  const nexts = count('/Event?key=next')
  gdbus(...player, '--method', 'org.mpris.MediaPlayer2.Player.Next')
  expect('the player\'s Next sends next', await until(() => count('/Event?key=next') === nexts + 1), count('/Event?key=next'))
  const backs = count('/Event?key=back')
  gdbus(...player, '--method', 'org.mpris.MediaPlayer2.Player.Seek', 'int64 -5000000')
  expect('seeking back sends back', await until(() => count('/Event?key=back') === backs + 1), count('/Event?key=back'))
  let meta = ''
  await until(() => (meta = gdbus(...player, '--method', 'org.freedesktop.DBus.Properties.Get',
                                  'org.mpris.MediaPlayer2.Player', 'Metadata')).includes('Blue in Green'))
  expect('the player\'s Metadata shows the playing track',
         meta.includes("'xesam:title': <'Blue in Green'>") && meta.includes("'xesam:artist': <['Miles Davis']>") &&
         meta.includes("'xesam:album': <'Kind of Blue'>"), meta)
  const status = gdbus(...player, '--method', 'org.freedesktop.DBus.Properties.Get', 'org.mpris.MediaPlayer2.Player', 'PlaybackStatus')
  expect('its PlaybackStatus is Playing', status === "(<'Playing'>,)", status)
  // No media daemon holds the keys here, so the grabs have them.
  execFileSync('xdotool', ['key', 'XF86AudioNext'])
  expect('the Next key sends next', await until(() => count('/Event?key=next') === nexts + 2), count('/Event?key=next'))
  execFileSync('xdotool', ['key', 'XF86AudioRewind'])
  expect('the Rewind key sends back', await until(() => count('/Event?key=back') === backs + 2), count('/Event?key=back'))
  const off = await page(`return await window.__dorvane.invoke('helix_media_keys', { enabled: false })`)
  expect('helix_media_keys false replies null', off === 'null', off)
  expect('with the keys off the player is gone from the bus', owned() === '(false,)', owned())
  execFileSync('xdotool', ['key', 'XF86AudioNext'])
  await sleep(500)
  expect('with the keys off the Next key sends nothing', count('/Event?key=next') === nexts + 2, count('/Event?key=next'))
  const twice = [await page(`return await window.__dorvane.invoke('helix_media_keys', { enabled: true })`),
                 await page(`return await window.__dorvane.invoke('helix_media_keys', { enabled: true })`)]
  execFileSync('xdotool', ['key', 'XF86AudioPlay'])
  expect('on twice: both null and the keys still work',
         twice.join() === 'null,null' && await until(() => count('/Event?key=play') >= 1), twice.join())
  const kept = await page(`return await window.__dorvane.invoke('app_keep_in_tray', { keep: false })`)
  expect('app_keep_in_tray replies null', kept === 'null', kept)
  const tail = JSON.parse(await page(`return await window.__dorvane.invoke('app_log_tail')`))
  expect('app_log_tail holds the log\'s last lines',
         Array.isArray(tail) && tail.length > 0 && tail.length <= 40 && tail.some((l) => l.includes('Connected to the Helix')), JSON.stringify(tail))

  // Another player owns our name and another program holds the play key:
  // the keys cannot be had at all.
  await page(`return await window.__dorvane.invoke('helix_media_keys', { enabled: false })`)
  const holders = [spawn(process.env.KEY_HOLDER, ['XF86AudioPlay'], { stdio: ['ignore', 'pipe', 'inherit'] }),
                   spawn('/usr/bin/python3', ['-c', process.env.NAME_HOLDER], { stdio: ['ignore', 'pipe', 'inherit'] })]
  try {
    for (const h of holders) await new Promise((r) => h.stdout.once('data', r))
    const plays = count('/Event?key=play')
    const refused = JSON.parse(await page(`return await window.__dorvane.invoke('helix_media_keys', { enabled: true })`))
    expect('held keys: the rejection', refused.thrown?.code === 'invalid' && refused.thrown?.message ===
           'The media keys could not be claimed. Another program may hold them, or the desktop lets no program ' +
           'take them: quit other media players and try again. On Wayland, set the media shortcuts in your ' +
           "desktop's keyboard settings instead.", JSON.stringify(refused))
    const log = readFileSync(process.env.LOG_FILE, 'utf8')
    expect('held keys: the warning line', log.includes('[dorvane_lib::commands] [warning] Could not claim the media keys: ' +
           'another program owns org.mpris.MediaPlayer2.dorvane, and another program holds XF86AudioPlay\n'), log.slice(-400))
    for (const h of holders) { h.kill(); await new Promise((r) => h.once('exit', r)) }
    execFileSync('xdotool', ['key', 'XF86AudioPlay', 'XF86AudioNext'])
    await sleep(500)
    expect('held keys: nothing stays claimed', owned() === '(false,)' && count('/Event?key=play') === plays,
           `${owned()} ${count('/Event?key=play')}`)
    expect('held keys: nothing was opened', readFileSync(process.env.OPENED, 'utf8').split('\n').filter(Boolean).length === 1,
           readFileSync(process.env.OPENED, 'utf8'))
  } finally {
    for (const h of holders) h.kill()
  }
} finally {
  await call('DELETE', `/session/${id}`).catch((e) => { failures++; console.log(`FAIL ending the session: ${e}`) })
}
process.exit(failures ? 1 : 0)
JS
# Holds a key on the X server, as another program that grabbed it first.
cat >"$scratch/hold_key.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char **argv) {
  if (argc != 2) return 2;
  Display *display = XOpenDisplay(NULL);
  if (!display) return 1;
  KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  if (!code) return 1;
  XGrabKey(display, code, AnyModifier, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  printf("held\n");
  fflush(stdout);
  for (;;) pause();
}
C
gcc -o "$scratch/hold_key" "$scratch/hold_key.c" -lX11 || fail "cannot build the key holder"
name_holder='from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
r = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", ("org.mpris.MediaPlayer2.dorvane", 4)), None, Gio.DBusCallFlags.NONE, -1, None)
print("held", flush=True)
GLib.MainLoop().run()'
export KEY_HOLDER=$scratch/hold_key NAME_HOLDER=$name_holder LOG_FILE=$log
WebKitWebDriver --port=4445 >"$scratch/driver.log" 2>&1 &
pids+=($!)
UNIT_LOG=$unit_log HELIX_ADDRESS="127.0.0.1:$port" node "$scratch/keys.mjs" 4445 "$build/dorvane" || fail "the media keys"

echo "# no tray host"
kill "$TRAY_HOST"; wait "$TRAY_HOST" 2>/dev/null || true
# And the desktop's handler for links is broken meanwhile.
cat >"$XDG_DATA_HOME/applications/dorvane-test-broken.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Broken link handler
Exec=$scratch/no-such-program %u
MimeType=x-scheme-handler/https;
NoDisplay=true
DESKTOP
printf '[Default Applications]\nx-scheme-handler/https=dorvane-test-broken.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
start_program alone
gdbus call --session --dest app.dorvane.Dorvane --object-path /app/dorvane/Dorvane \
  --method org.gtk.Actions.Activate help "[<'help:privacy'>]" "{}" >/dev/null
within 300 grep -q '\[dorvane_lib\] \[warning\] Could not open https://dorvane.app/privacy/: .' "$log" \
  || fail "no warning for a link that could not be opened"
ok "a Help link that cannot be opened is logged"
close_window "$WINDOW"
ended_with 0
ok "without a tray host, closing the window quits with 0"
printf '[Default Applications]\nx-scheme-handler/https=dorvane-test-opener.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

echo "# a small screen"
# The second X server, of its own size, with its own window manager; the
# bus is the same, so nothing else of ours may run now.
export DISPLAY_BEFORE=$DISPLAY
export DISPLAY=${MORE_DISPLAYS%% *}
window_manager "$scratch/openbox-small.log"
rm -f "$data/window-state.json"
start_program small
# The whole window, frame included, lies on the screen (the fit's line
# against the page's own size is window_frame.test.sh's).
fit_line() { grep -o '\[dorvane_lib::screen_fit\] \[info\] The window is bigger than the screen; fitting it to .*' "$log"; }
within 300 fit_line || true
line=$(fit_line || true)
[[ "$line" =~ fitting\ it\ to\ 980×690$ ]] || fail "no fit line to 980×690: '$line'"
whole() { xwininfo -frame -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
on_screen() { read -r x y w h <<<"$(whole "$(visible)")"; [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 700 ]; }
within 300 on_screen || fail "the window is not on the 1280x700 screen: $(whole "$(visible)")"
ok "on a small screen the window is fitted (${line##* }, the whole window at $(whole "$(visible)"))"
kill "$PROGRAM"; wait "$PROGRAM" 2>/dev/null || true
echo "desktop test passed"

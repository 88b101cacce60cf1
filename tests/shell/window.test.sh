#!/usr/bin/env bash
# ctest-label: shell
# Drives the real window through WebKitWebDriver: the embedded page loads
# under its security policy, window.__dorvane carries every reply kind and
# events in order, the page is kept to its permissions, and a second launch
# shows the first window instead of opening another. Leaves a screenshot in
# BUILD_DIR/shell-window.png.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/window.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: window.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: window.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

if [ "${DORVANE_WINDOW_TEST_INSIDE:-}" != 1 ]; then
  if [ ! -x "$build/dorvane" ] || [ ! -x "$build/dorvane_fake_core" ]; then
    echo "window.test.sh: skipped, the desktop program is not built in $build"
    exit 0
  fi
  for tool in xvfb-run dbus-run-session WebKitWebDriver node xdotool; do
    command -v "$tool" >/dev/null || { echo "window.test.sh: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  isolated="$source/../shared/tools/isolated"
  [ -x "$isolated" ] || { echo "window.test.sh: $isolated is missing" >&2; exit 1; }
  exec env DORVANE_WINDOW_TEST_INSIDE=1 "$isolated" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build" "$source"
fi

# Inside the namespace from here on.
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The web views' own processes outlive the program by a moment and may
  # still be writing their caches.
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
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"

# The desktop's default handler for https links, replaced by one that notes
# what it was asked to open, so no browser starts.
export OPENED="$scratch/opened.txt"
cat >"$scratch/opener.sh" <<'EOF'
#!/bin/sh
printf '%s\n' "$1" >>"$OPENED"
EOF
chmod +x "$scratch/opener.sh"
cat >"$XDG_DATA_HOME/applications/dorvane-test-opener.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Link recorder
Exec=$scratch/opener.sh %u
MimeType=x-scheme-handler/https;
NoDisplay=true
EOF
printf '[Default Applications]\nx-scheme-handler/https=dorvane-test-opener.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

# A fake unit on loopback for the real program, named in HELIX_ADDRESS, which
# the driver hands on to the program it starts.
export UNIT_STATUS="$scratch/unit-status.json"
"$build/fake_unit" 0 >"$scratch/unit.log" 2>&1 &
UNIT_PID=$!
pids+=($UNIT_PID)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.log" && break; sleep 0.05; done
UNIT_PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/unit.log")
[ -n "$UNIT_PORT" ] || fail "the fake unit did not start: $(cat "$scratch/unit.log")"
# Its status, to be edited by the driver: the unit's own default, paused.
export UNIT_PLAYING=$(node -e "fetch('http://127.0.0.1:$UNIT_PORT/getStatus').then((r) => r.text()).then((t) => process.stdout.write(t))" 2>/dev/null || true)
[ -n "$UNIT_PLAYING" ] || fail "the fake unit does not answer"
printf '%s' "$UNIT_PLAYING" >"$UNIT_STATUS"
kill "$UNIT_PID"; wait "$UNIT_PID" 2>/dev/null || true
"$build/fake_unit" "$UNIT_PORT" "$UNIT_STATUS" >"$scratch/unit.log" 2>&1 &
UNIT_PID=$!
pids+=($UNIT_PID)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.log" && break; sleep 0.05; done
export UNIT_PID UNIT_PORT HELIX_ADDRESS="127.0.0.1:$UNIT_PORT"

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
WebKitWebDriver --port=$port >"$scratch/driver.log" 2>&1 &
pids+=($!)

cat >"$scratch/drive.mjs" <<'EOF'
// A minimal WebDriver client: one session per program, scripts run in the page.
import { execFileSync } from 'node:child_process'

const [, , port, program, mode, screenshot] = process.argv
const base = `http://127.0.0.1:${port}`
const call = async (method, path, body) => {
  const r = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const reply = await r.json()
  if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply)}`)
  return reply.value
}
for (let i = 0; ; i++) {
  try { await call('GET', '/status'); break } catch (e) {
    if (i > 100) throw e
    await new Promise((r) => setTimeout(r, 100))
  }
}
const session = await call('POST', '/session', {
  capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } },
})
const id = session.sessionId
// Runs `body` (the source of an async function) in the page; returns its value.
const page = (body) =>
  call('POST', `/session/${id}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
             (async () => { ${body} })().then((v) => done({ v }), (e) => done({ thrown: String(e) }))`,
    args: [],
  }).then((r) => {
    if ('thrown' in r) throw new Error(`page script threw: ${r.thrown}`)
    return r.v
  })
// How an invoke settles: {resolved} or {rejected}.
const settle = (name, args) =>
  page(`return window.__dorvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(
          (v) => ({ resolved: v instanceof ArrayBuffer ? { bytes: [...new Uint8Array(v)] } : v }),
          (e) => ({ rejected: e }))`)

// The driver hands objects back with their keys in an order of its own, so
// values are compared with sorted keys; the page checks key order itself.
const canonical = (v) =>
  Array.isArray(v) ? v.map(canonical)
  : v && typeof v === 'object' ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical(v[k])]))
  : v
let failures = 0
const expect = (what, actual, expected) => {
  const a = JSON.stringify(canonical(actual)), e = JSON.stringify(canonical(expected))
  if (a === e) console.log(`ok   ${what}`)
  else { failures++; console.log(`FAIL ${what}\n     got      ${a}\n     expected ${e}`) }
}

try {
  for (let i = 0; ; i++) {
    const ready = await page(`return document.readyState === 'complete' && !!window.__dorvane &&
                                     !!document.querySelector('#app')?.children.length`)
    if (ready) break
    if (i > 600) throw new Error('the page did not come up')
    await new Promise((r) => setTimeout(r, 100))
  }
  expect('the window shows the embedded entry page', await page('return location.href'),
         'dorvane://localhost/index.html')

  if (mode === 'program') {
    // The session connects to the fake unit named in HELIX_ADDRESS.
    let snap
    for (let i = 0; i < 100; i++) {
      snap = (await settle('helix_snapshot', {})).resolved
      if (snap?.phase === 'connected') break
      await new Promise((r) => setTimeout(r, 100))
    }
    expect('helix_snapshot shows the fake unit connected',
           [snap?.phase, snap?.device, snap?.status?.family, snap?.status?.volume],
           ['connected', { host: '127.0.0.1', port: Number(process.env.UNIT_PORT) }, 'helix', 30])
    // The unit starts playing: one event for the change, one history line,
    // and nothing more while it plays on.
    await page(`window.__seen = []; window.__dorvane.listen('helix:state', (p) => window.__seen.push(p)); return null`)
    const { writeFileSync } = await import('node:fs')
    writeFileSync(process.env.UNIT_STATUS, JSON.stringify({
      ...JSON.parse(process.env.UNIT_PLAYING), Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis' }))
    process.kill(Number(process.env.UNIT_PID), 'SIGHUP')
    let seen = []
    for (let i = 0; i < 100; i++) {
      seen = await page('return window.__seen.map((p) => [p.phase, p.status?.playing, p.status?.track])')
      if (seen.length) break
      await new Promise((r) => setTimeout(r, 100))
    }
    await new Promise((r) => setTimeout(r, 3500))  // polls go on; nothing changes
    seen = await page('return window.__seen.map((p) => [p.phase, p.status?.playing, p.status?.track])')
    expect('one helix:state event for the change', seen, [['connected', true, 'Blue in Green']])
    const history = (await settle('helix_history', {})).resolved
    expect('one history entry', history?.map((p) => [p.track, p.artist]), [['Blue in Green', 'Miles Davis']])
    // Let the screen settle before the picture.
    await new Promise((r) => setTimeout(r, 500))
    execFileSync('/usr/bin/import', ['-window', 'root', screenshot])
  } else {
    expect('a JSON reply, arguments passed through', await settle('helix_hello', { fromSearch: true, n: [1, { a: null }] }),
           { resolved: { echo: { fromSearch: true, n: [1, { a: null }] }, fixed: { zeta: 1, alpha: 2 } } })
    expect('keys keep their order both ways', await page(`
        const v = await window.__dorvane.invoke('helix_hello', { zeta: 1, alpha: 2, mid: { b: 1, a: 2 } })
        return [Object.keys(v), Object.keys(v.fixed), Object.keys(v.echo), Object.keys(v.echo.mid)]`),
           [['echo', 'fixed'], ['zeta', 'alpha'], ['zeta', 'alpha', 'mid'], ['b', 'a']])
    expect('a byte reply arrives as an ArrayBuffer', await settle('helix_art', {}),
           { resolved: { bytes: [0, 1, 2, 127, 128, 254, 255] } })
    expect('a picture-sized byte reply arrives whole', await page(`
        const v = new Uint8Array(await window.__dorvane.invoke('helix_art', { size: 3000001 }))
        let wrong = 0
        for (let i = 0; i < v.length; i++) if (v[i] !== ((i * 7) & 255)) wrong++
        return [v.length, wrong]`), [3000001, 0])
    expect('a {code, message} rejection', await settle('viroziv_seek', {}),
           { rejected: { code: 'invalid', message: 'The fraction is out of range.' } })
    expect('a bare-text rejection', await settle('app_check_update', {}),
           { rejected: 'The update feed could not be read.' })
    expect('a reply and events from another thread, events in order', await page(`
        const seen = []
        window.__dorvane.listen('helix:state', (p) => seen.push(p))
        const reply = await window.__dorvane.invoke('helix_rescan')
        for (let i = 0; i < 250 && seen.length < 5; i++) await new Promise((r) => setTimeout(r, 20))
        return { reply, ns: seen.map((p) => p.n),
                 ownProto: seen.every((p) => Object.prototype.hasOwnProperty.call(p, '__proto__')) }`),
           { reply: null, ns: [1, 2, 3, 4, 5], ownProto: true })
    for (const name of ['Helix_snapshot', 'helix_snapshot ', 'close', 'set_size'])
      expect(`unknown or ungranted ${JSON.stringify(name)} is refused`, await settle(name, {}),
             { rejected: `Command ${name} not found` })
    expect('open_url refuses an address off the list', await settle('open_url', { url: 'https://dorvane.app/' }),
           { rejected: 'Not allowed to open https://dorvane.app/' })
    expect('open_url opens a listed link', await settle('open_url', { url: 'https://dorvane.app/terms/' }),
           { resolved: null })
    expect('is_fullscreen', await settle('is_fullscreen', {}), { resolved: false })
    expect('start_dragging without a held button', await settle('start_dragging', {}), { resolved: null })
    expect('set_theme follows the page into the colour scheme', await page(`
        const dark = () => matchMedia('(prefers-color-scheme: dark)').matches
        const until = async (want) => {
          for (let i = 0; i < 100 && dark() !== want; i++) await new Promise((r) => setTimeout(r, 50))
          return dark()
        }
        await window.__dorvane.invoke('set_theme', { theme: 'dark' }); const a = await until(true)
        await window.__dorvane.invoke('set_theme', { theme: 'light' }); const b = await until(false)
        await window.__dorvane.invoke('set_theme', { theme: null }); await until(false)
        return [a, b]`), [true, false])
    expect('the bridge cannot be replaced by the page', await page(`
        try { window.__dorvane = null } catch {}
        return typeof window.__dorvane.invoke`), 'function')
    expect('an inline script the policy does not list is blocked', await page(`
        const s = document.createElement('script')
        s.textContent = 'window.__inlineRan = true'
        document.head.appendChild(s)
        await new Promise((r) => setTimeout(r, 100))
        return window.__inlineRan === true`), false)
    expect('HTML replies carry the policy', await page(`
        const r = await fetch('/nope')
        return [r.headers.get('content-type'), r.headers.get('content-security-policy')]`),
           ['text/html', "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; " +
                         "font-src 'self' data:; connect-src 'self' ipc:; script-src 'self'"])
    expect('new windows are refused', await page(`return window.open('https://example.com/') === null`), true)
    await page(`setTimeout(() => { location.href = 'https://example.com/' }, 0); return null`)
    await new Promise((r) => setTimeout(r, 1000))
    expect('navigating away is refused', await page('return location.href'), 'dorvane://localhost/index.html')
  }

  // Replies keep the core's key order: each reply, written out again by
  // JSON.stringify in the page, is the core's own text, call after call (a
  // scrambled order shows within a few).
  const sameText = async (what, name, args, text, times = 15) => {
    const texts = await page(`
        const texts = []
        for (let i = 0; i < ${times}; i++)
          texts.push(await window.__dorvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(
            (v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e)))
        return texts`)
    const wrong = texts.filter((t) => t !== text)
    if (!wrong.length) console.log(`ok   ${what}`)
    else {
      failures++
      console.log(`FAIL ${what}: ${wrong.length} of ${times} differ\n     got      ${wrong[0]}\n     expected ${text}`)
    }
  }
  if (mode === 'program') {
    // Every field of a status filled, nested members of the unit's own among
    // them; the same track, so the history is not touched.
    const { writeFileSync } = await import('node:fs')
    writeFileSync(process.env.UNIT_STATUS, JSON.stringify({
      ...JSON.parse(process.env.UNIT_PLAYING), Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis',
      ssid: 'HomeNet', update: '2.5.0', artFlag: 1, artUrl: '/art/current.jpg?t=17', qfd: 1234.5, duration: 4,
      snippetRate: 1.5, breadcrumbs: 'Top>Genres>Jazz', station: 'Jazz &amp; Blues FM',
      favourites: [{ name: 'Jazz FM', logo: 'https://logos.example/j.png' }, { name: 'Radio 3', desc: 'Classical' }],
      zz: { y: [1, 2.5, { q: null, b: 'x' }], a: { d: 1, c: 2 } }, orderMark: 1 }))
    process.kill(Number(process.env.UNIT_PID), 'SIGHUP')
    const text = execFileSync(process.env.SNAPSHOT_TEXT, ['127.0.0.1', process.env.UNIT_PORT, process.env.UNIT_STATUS])
      .toString()
    for (let i = 0; i < 100; i++) {
      if ((await settle('helix_snapshot', {})).resolved?.status?.raw?.orderMark) break
      await new Promise((r) => setTimeout(r, 100))
    }
    await sameText('helix_snapshot, connected with a full status, in the core\'s order', 'helix_snapshot', {}, text)
    await sameText('a {code, message} rejection in the core\'s order', 'helix_set_snippet', { seconds: 3 },
                   'rejected {"code":"invalid","message":"Snippet duration must be 2, 4 or 8 seconds, not 3."}')
  } else {
    const { readFileSync } = await import('node:fs')
    await sameText('a listing-shaped nested reply in the core\'s order', 'helix_radio_top', {},
                   readFileSync(process.env.FAKE_LISTING).toString())
    await sameText('a {code, message} rejection in the core\'s order', 'viroziv_seek', {},
                   'rejected {"code":"invalid","message":"The fraction is out of range."}')
    expect('an event keeps the core\'s order and every character', await page(`
        const texts = []
        const stop = window.__dorvane.listen('helix:state', (p) => texts.push(JSON.stringify(p)))
        await window.__dorvane.invoke('helix_radio_open')
        for (let i = 0; i < 100 && !texts.length; i++) await new Promise((r) => setTimeout(r, 20))
        stop()
        return texts`), [readFileSync(process.env.FAKE_LISTING).toString()])
  }
} finally {
  await call('DELETE', `/session/${id}`).catch((e) => { failures++; console.log(`FAIL ending the session: ${e}`) })
}
process.exit(failures ? 1 : 0)
EOF

echo "# the real program, driven, against a fake unit on loopback"
node "$scratch/drive.mjs" $port "$build/dorvane" program "$build/shell-window.png" || fail "driving the program"
[ -s "$build/shell-window.png" ] || fail "no screenshot"
lines=$(wc -l <"$XDG_DATA_HOME/app.dorvane.Dorvane/listening-log.jsonl")
[ "$lines" -eq 1 ] || fail "expected one line in the history file, found $lines"
echo "ok   the history file holds one line"
unset HELIX_ADDRESS
echo "# the shell with a scripted core"
node "$scratch/drive.mjs" $port "$build/dorvane_fake_core" bridge "" || fail "bridge round trips"
grep -qx 'https://dorvane.app/terms/' "$OPENED" 2>/dev/null || fail "the listed link did not reach the desktop's handler"
[ "$(wc -l <"$OPENED")" -eq 1 ] || fail "the handler was asked to open more than the one listed link"
log="$XDG_STATE_HOME/app.dorvane.Dorvane/Dorvane.log"
grep -q '\[dorvane_lib\] \[warning\] The window does not show https://example.com/\.' "$log" \
  || fail "the refused navigation is not in $log"
echo "ok   the log file holds the shell's lines"

echo "# single instance"
visible() { xdotool search --onlyvisible --name '^Dorvane$' 2>/dev/null || true; }
"$build/dorvane" >"$scratch/first.log" 2>&1 &
first=$!
pids+=($first)
for _ in $(seq 300); do [ -n "$(visible)" ] && break; sleep 0.2; done
window=$(visible)
[ "$(echo "$window" | wc -w)" -eq 1 ] || fail "expected one visible Dorvane window, got '$window'"
xdotool windowunmap "$window"
for _ in $(seq 200); do [ -z "$(visible)" ] && break; sleep 0.1; done
[ -z "$(visible)" ] || fail "the window did not hide"
timeout 60 "$build/dorvane" >"$scratch/second.log" 2>&1 || fail "the second launch exited with $?"
for _ in $(seq 200); do [ -n "$(visible)" ] && break; sleep 0.1; done
[ "$(visible)" = "$window" ] || fail "the second launch did not show the first window (visible: '$(visible)')"
kill -0 "$first" || fail "the first instance ended"
echo "ok   a second launch exits 0 and shows the first window"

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

#!/usr/bin/env bash
# ctest-label: shell
# The page's frame in the real window against a fake unit on loopback: the
# frame comes up for the unit in HELIX_ADDRESS, its Play reaches the unit,
# losing the unit shows the lost banner over the dimmed player and finding it
# again takes it away, a rescan from the device menu brings the connection
# screen, and its address form connects again; at every width from 768 px
# each library tab is whole and taken by a click at its centre. Leaves a
# screenshot in BUILD_DIR/ui-frame.png, and the window at 768, 980 and 1280 px
# in both themes in BUILD_DIR/ui-shots/window-helix-library-*.png.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/ui_frame.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
# A screen with room for a window 1280 px wide.
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node xdotool import" --screens 1600x1000x24

# The fake unit, started again on the same port when the test brings it back:
# a Helix with a disc, a card and the radio (all five tabs), whose lists answer
# so the frame shows them without a notice.
cat >"$scratch/status.json" <<'JSON'
{"version":"2.4.1","zone":"Main","zones":["Main","Kitchen"],"Source":"CD","Volume":30,"Playing":0,"SDMounted":1,
 "cdReady":1,"artFlag":0,"qfd":0,"ip":"127.0.0.1","breadcrumbs":"Internet Radio"}
JSON
cat >"$scratch/routes.json" <<'JSON'
{
  "/vTunerTop": {"json": [{"name": "Jazz", "type": "dir"}, "Radio One"]},
  "/getTracks": {"json": ["So What", "Freddie Freeloader", "Blue in Green", "All Blues", "Flamenco Sketches"]},
  "/getFiles?path=/sdcard": {"json": [{"name": "Live", "type": 2}, {"name": "01 Opening.flac", "type": 1}]},
  "/getGenericSettings": {"genericSettings": {}}
}
JSON
export UNIT_LOG="$scratch/requests.log"
start_unit "$scratch/unit.out" 0 "$scratch/status.json" --routes "$scratch/routes.json" --log "$UNIT_LOG"
export UNIT_PORT HELIX_ADDRESS=$UNIT_ADDRESS

port=4445
start_driver $port

# The driver asks the shell for each step; the shell stops and starts the unit.
mkfifo "$scratch/ask" "$scratch/answer"
cat >"$scratch/drive.mjs" <<'EOF'
import { execFileSync } from 'node:child_process'
import { readFileSync, writeFileSync, openSync, closeSync } from 'node:fs'

const [, , port, program, screenshot, ask, answer, rows, shots] = process.argv
const { allReachable, tabRow, windowShots } = await import(rows)
const { connect } = await import(process.env.DRIVE_MODULE)
const { call, page, id } = await connect({ port, program })
// Polls a page expression until it holds.
const until = async (what, expression, seconds = 30) => {
  for (let i = 0; i < seconds * 10; i++) {
    if (await page(`return !!(${expression})`).catch(() => false)) return console.log(`ok   ${what}`)
    await new Promise((r) => setTimeout(r, 100))
  }
  const text = await page('return document.body.innerText').catch(() => '?')
  throw new Error(`${what}: not seen in ${seconds} s; the page reads: ${JSON.stringify(text)}`)
}
const shell = (word) => {
  writeFileSync(ask, word + '\n')
  const fd = openSync(answer, 'r')
  const got = readFileSync(fd, 'utf8').trim()
  closeSync(fd)
  if (got !== 'done') throw new Error(`the shell answered ${got} to ${word}`)
}
const text = (t) => `document.body.innerText.includes(${JSON.stringify(t)})`
const address = `127.0.0.1:${process.env.UNIT_PORT}`

let failed = false
try {
  await until('the frame shows the unit from HELIX_ADDRESS',
    `document.querySelector('[role="tablist"]') && !document.querySelector('.opening') &&
     document.querySelector('[title="Switch device"]')?.innerText.trim() === ${JSON.stringify(address)}`, 60)
  // The page words its platform's texts (the header's inset, a blocked
  // network) by the user agent, which must not name another platform here.
  const agent = await page('return navigator.userAgent')
  if (/Mac/.test(agent)) throw new Error(`the web view calls itself a Mac: ${agent}`)
  console.log('ok   the user agent names no Mac')
  await page(`document.querySelector('button[aria-label="Play"]').click(); return null`)
  for (let i = 0; i < 50 && !readFileSync(process.env.UNIT_LOG, 'utf8').includes('key=play'); i++)
    await new Promise((r) => setTimeout(r, 100))
  if (!readFileSync(process.env.UNIT_LOG, 'utf8').includes('key=play')) throw new Error('Play did not reach the unit')
  console.log('ok   Play reaches the unit')

  // The banner shows while the session looks for the unit again, which with
  // nothing else on the network can be over before a slow machine's next
  // look: the page notes what it showed as it shows it.
  await page(`window.__lost = null
    new MutationObserver(() => {
      if (window.__lost || !${text('Lost touch with the Helix. Looking for it again…')}) return
      window.__lost = { pointerEvents: getComputedStyle(document.querySelector('.player')).pointerEvents }
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true })
    return null`)
  shell('stop')
  await until('losing the unit shows the lost banner', `window.__lost`)
  await until('the player stays, dimmed and out of reach', `window.__lost.pointerEvents === 'none'`)
  execFileSync('/usr/bin/import', ['-window', 'root', screenshot.replace(/\.png$/, '-lost.png')])
  shell('start')
  await until('finding it again takes the banner away',
    `!${text('Lost touch with the Helix')} && document.querySelector('[role="tablist"]')`, 60)

  // The header comes back with the unit; its device button may follow a frame later.
  await until('the device button is back', `document.querySelector('[title="Switch device"]')`, 60)
  await page(`document.querySelector('[title="Switch device"]').click(); return null`)
  await until('the device menu opens', `document.querySelector('[role="menu"]')`)
  await page(`[...document.querySelectorAll('[role="menuitem"]')].find((b) => b.innerText.includes('Switch device…')).click(); return null`)
  await until('a rescan brings the connection screen',
    `[...document.querySelectorAll('h1')].some((h) => ['Looking for your Viroziv', 'No Viroziv found'].includes(h.innerText.trim()))`)
  await until('with nothing on the network it reads "No Viroziv found"', text('No Viroziv found'), 60)
  const field = `document.querySelector('input[aria-label="The Viroziv\\'s address"]')`
  await until('the address form is there', field)
  await page(`const field = ${field}
              field.value = ${JSON.stringify(address)}
              field.dispatchEvent(new Event('input', { bubbles: true }))
              await new Promise((r) => setTimeout(r, 50))
              field.form.requestSubmit()
              return null`)
  await until('the address form connects again', `document.querySelector('[role="tablist"]')`, 30)
  await new Promise((r) => setTimeout(r, 800))
  execFileSync('/usr/bin/import', ['-window', 'root', screenshot])

  const t = { page, call, session: id }
  const widths = [768, 900, 980, 1100]
  const names = await page(`return [...document.querySelectorAll('[role="tablist"] [role="tab"]')].map((e) => e.innerText.trim())`)
  const seen = JSON.stringify(await tabRow(t, widths))
  if (seen !== JSON.stringify(allReachable(widths, names))) throw new Error(`the library tabs at ${widths.join(', ')} px: ${seen}`)
  console.log(`ok   every library tab whole, on top and taken by a click at ${widths.join(', ')} px`)
  await windowShots(t, 'helix', shots, 'cd')
  console.log('ok   the window at 768, 980 and 1280 px, dark and light')
} catch (e) {
  failed = true
  console.log(`FAIL ${e.message}`)
} finally {
  writeFileSync(ask, 'end\n')
  await call('DELETE', `/session/${id}`).catch(() => {})
}
process.exit(failed ? 1 : 0)
EOF

mkdir -p "$scratch/ui-shots" "$build/ui-shots"
node "$scratch/drive.mjs" $port "$build/dorvane" "$scratch/ui-frame.png" "$scratch/ask" "$scratch/answer" \
  "$source/tests/shell/ui_rows.mjs" "$scratch/ui-shots" &
driver=$!
pids+=($driver)
while read -r word <"$scratch/ask"; do
  case "$word" in
    stop) kill "$UNIT_PID"; wait "$UNIT_PID" 2>/dev/null || true ;;
    start) start_unit "$scratch/unit.out" "$UNIT_PORT" "$scratch/status.json" --routes "$scratch/routes.json" --log "$UNIT_LOG" ;;
    end) break ;;
  esac
  echo done >"$scratch/answer"
done
status=0
wait "$driver" || status=$?
[ "$status" -eq 0 ] || fail "driving the frame (the unit saw: $(tail -5 "$UNIT_LOG" 2>/dev/null | tr '\n' ' '))"
keep_shots ui-frame.png ui-frame-lost.png
keep_shots ui-shots/window-helix-library-{dark,light}-{768,980,1280}.png
echo "ui frame test passed; screenshots: $build/ui-frame.png, $build/ui-frame-lost.png"

#!/usr/bin/env bash
# ctest-label: shell
# The now-playing column in the real window against a fake unit on loopback
# that plays a track: the column shows its title, artist and album, the
# unit's cover and the transport's Stop; when the unit stops, and then names
# nothing, the column follows with Play, drops the cover and gives the
# Helix's own wording for an idle unit.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/ui_now_playing.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node"

# The unit plays a track from its card, with a cover it serves itself; the
# driver rewrites the status file and sends the unit SIGHUP when it should stop.
/usr/bin/convert -size 48x48 xc:'#b03a2e' "png:$scratch/cover.png"
cat >"$scratch/routes.json" <<'JSON'
{"/cover.png": {"headers": {"Content-Type": "image/png"}, "bodyFile": "cover.png"}}
JSON
cat >"$scratch/status.json" <<'JSON'
{"version":"2.4.1","zone":"Main","zones":["Main"],"Source":"SD","Volume":30,"Playing":1,
 "SDMounted":1,"cdReady":0,"artFlag":1,"artUrl":"/cover.png","qfd":0,"ip":"127.0.0.1",
 "Track":"Dancing Queen","Artist":"ABBA","Album":"Arrival"}
JSON
start_unit "$scratch/unit.out" 0 "$scratch/status.json" --routes "$scratch/routes.json" --log "$scratch/asked.log"
unit=$UNIT_PID

cat >"$scratch/drive.mjs" <<'EOF'
import { writeFileSync } from 'node:fs'
import { pathToFileURL } from 'node:url'

const [, , port, program, driveModule, statusFile, unitPid] = process.argv
const { drive } = await import(pathToFileURL(driveModule).href)

const column = `document.querySelector('section[aria-label="Now playing"]')`
// What the column reads, whole texts, with null for what it leaves out; the
// cover counts once the unit's own picture has been decoded.
const shown = `const c = ${column}
  const text = (css) => c.querySelector(css)?.innerText.trim() ?? null
  const cover = c.querySelector('img[alt="Cover art"]')
  return { cover: cover ? cover.complete && cover.naturalWidth === 48 : null, title: text('h2.title'),
           subtitle: text('[data-testid="subtitle"]'), album: text('[data-testid="album"]'),
           play: c.querySelector('button[title="Play / Stop (Space)"]')?.getAttribute('aria-label') ?? null }`
// Polls until the column reads as expected (the program asks the unit every
// few seconds), then compares once more so a miss prints what it read.
const column_reads = async (t, what, expected) => {
  const want = JSON.stringify(expected)
  for (let i = 0; i < 300; i++) {
    const now = await t.page(shown).catch(() => null)
    if (now && JSON.stringify(expected, Object.keys(expected)) === JSON.stringify(now, Object.keys(expected))) break
    await t.sleep(100)
  }
  t.expect(what, await t.page(shown), JSON.parse(want))
}
const unitSays = (status) => {
  writeFileSync(statusFile, JSON.stringify(status))
  process.kill(Number(unitPid), 'SIGHUP')
}
const base = {
  version: '2.4.1', zone: 'Main', zones: ['Main'], Source: 'SD', Volume: 30, SDMounted: 1, cdReady: 0,
  artFlag: 0, qfd: 0, ip: '127.0.0.1',
}

const failures = await drive({ port, program }, async (t) => {
  await t.until('the frame is up with its now-playing column',
    `return !document.querySelector('.opening') && !!${column}`, 600)
  await column_reads(t, 'a playing track shows its cover, title, artist, album and Stop',
    { cover: true, title: 'Dancing Queen', subtitle: 'ABBA', album: 'Arrival', play: 'Stop' })

  unitSays({ ...base, Playing: 0, artFlag: 1, artUrl: '/cover.png', Track: 'Dancing Queen', Artist: 'ABBA', Album: 'Arrival' })
  await column_reads(t, 'stopped on the track, the column keeps it and offers Play',
    { cover: true, title: 'Dancing Queen', subtitle: 'ABBA', album: 'Arrival', play: 'Play' })

  unitSays({ ...base, Playing: 0 })
  await column_reads(t, 'with nothing named, the column says so and shows no cover',
    { cover: null, title: 'Nothing playing', subtitle: 'Pick something from the SD card.', album: null, play: 'Play' })
})
process.exit(failures ? 1 : 0)
EOF

port=4448
start_driver $port HELIX_ADDRESS="$UNIT_ADDRESS"
node "$scratch/drive.mjs" $port "$build/dorvane" "$source/tests/shell/drive.mjs" "$scratch/status.json" "$unit" \
  || fail "the now-playing column (the unit saw: $(tail -5 "$scratch/asked.log" | tr '\n' ' '))"
echo "ui now playing test passed"

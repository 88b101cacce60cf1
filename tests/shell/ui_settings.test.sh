#!/usr/bin/env bash
# ctest-label: shell
# The settings panel in the real window against a fake unit on loopback: it
# shows the unit's generic setting, a slider released at a new value writes
# the unit's whole settings object back with that value, and "Copy device
# details" puts a report through the desktop's clipboard that names the
# program and not the unit's address.
#
# The program only ever runs inside a fresh network namespace with nothing
# but loopback (../shared/tools/isolated), with its own X server and session
# bus inside it.
# Usage: bash tests/shell/ui_settings.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node"

cat >"$scratch/routes.json" <<'EOF'
{
  "/getGenericSettings": {"genericSettings": {"volume_limit": {"value": 40, "min": 0, "max": 100, "label": "Volume limit"}}}
}
EOF
export UNIT_LOG="$scratch/requests.log"
start_unit "$scratch/unit.out" 0 --routes "$scratch/routes.json" --log "$UNIT_LOG"
export UNIT_PORT HELIX_ADDRESS=$UNIT_ADDRESS
if command -v xclip >/dev/null; then export CLIPBOARD=1; else echo "xclip is missing: the clipboard is not checked"; fi

port=4446
start_driver $port

cat >"$scratch/drive.mjs" <<'EOF'
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'

const [, , port, program] = process.argv
const { connect } = await import(process.env.DRIVE_MODULE)
const { call, page, id } = await connect({ port, program })
const until = async (what, expression, seconds = 30) => {
  for (let i = 0; i < seconds * 10; i++) {
    if (await page(`return !!(${expression})`).catch(() => false)) return console.log(`ok   ${what}`)
    await new Promise((r) => setTimeout(r, 100))
  }
  const text = await page('return document.body.innerText').catch(() => '?')
  throw new Error(`${what}: not seen in ${seconds} s; the page reads: ${JSON.stringify(text)}`)
}
const waitFor = async (what, check, seconds = 15) => {
  for (let i = 0; i < seconds * 10; i++) {
    if (check()) return console.log(`ok   ${what}`)
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error(`${what}: not seen in ${seconds} s`)
}
// A WebDriver click, so the page sees a user's gesture.
const click = async (xpath) => {
  const found = await call('POST', `/session/${id}/element`, { using: 'xpath', value: xpath })
  await call('POST', `/session/${id}/element/${Object.values(found)[0]}/click`, {})
}
const posts = () =>
  readFileSync(process.env.UNIT_LOG, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
    .filter((r) => r.method === 'POST' && r.target === '/setGenericSettings')

let failed = false
try {
  await until('the frame comes up for the unit', `document.querySelector('[role="tablist"]') && !document.querySelector('.opening')`, 60)
  await page(`(document.querySelector('#tab-settings') ??
               [...document.querySelectorAll('[role="tab"]')].find((t) => t.innerText.trim() === 'Settings')).click(); return null`)
  const slider = `document.querySelector('#setting-volume_limit')`
  await until('the slider shows the unit\'s value', `${slider} && ${slider}.value === '40'`)
  await until('beside its label', `document.querySelector('label[for="setting-volume_limit"]')?.innerText.trim() === 'Volume limit'`)
  if (posts().length) throw new Error('the panel wrote the settings before any change')
  // Dragging fires input as it moves and change once on release.
  await page(`const s = ${slider}
              for (const v of ['55', '70']) { s.value = v; s.dispatchEvent(new Event('input', { bubbles: true })) }
              s.dispatchEvent(new Event('change', { bubbles: true }))
              return null`)
  await waitFor('the release reaches the unit', () => posts().length > 0)
  const sent = posts()
  const want = '{"volume_limit":{"value":70,"min":0,"max":100,"label":"Volume limit"}}'
  if (sent.length !== 1 || sent[0].body !== want)
    throw new Error(`the unit got ${JSON.stringify(sent.map((r) => r.body))}, not one ${want}`)
  console.log('ok   the unit got its settings back with the new value')
  await until('the slider stays at the new value', `${slider}.value === '70'`)

  if (process.env.CLIPBOARD === '1') {
    await click(`//button[contains(., 'Copy device details')]`)
    await until('the button says it copied', `[...document.querySelectorAll('button')].some((b) => b.innerText.includes('Copied'))`, 15)
    let held = ''
    await waitFor('the clipboard holds the report', () => {
      try { held = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 3000 }).toString() } catch { held = '' }
      return held.includes('Dorvane 1.0.0-beta.5')
    })
    if (held.includes('127.0.0.1')) throw new Error(`the report names the unit's address: ${held}`)
    console.log('ok   the report leaves the unit\'s address out')
  }
} catch (e) {
  failed = true
  console.log(`FAIL ${e.message}`)
} finally {
  await call('DELETE', `/session/${id}`).catch(() => {})
}
process.exit(failed ? 1 : 0)
EOF

node "$scratch/drive.mjs" $port "$build/dorvane" || fail "driving the settings panel (the unit saw: $(tail -5 "$UNIT_LOG" 2>/dev/null | tr '\n' ' '))"
echo "ui settings test passed"

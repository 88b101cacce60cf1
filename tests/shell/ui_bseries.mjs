// The B-series CD and USB panes in the real window against the fake B-series
// unit: the rip started from the CD tab reaches the unit as the one upload a
// B-series unit takes, and a USB folder lists and imports; then the tab row at
// each width and the window's pictures (ui_rows.mjs).
//   node ui_bseries.mjs DRIVER_PORT PROGRAM UNIT_LOG SCREENSHOT SHOTS_DIR
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { drive, sleep } from './drive.mjs'
import { allReachable, tabRow, windowShots } from './ui_rows.mjs'

const [, , port, program, unitLog, screenshot, shots] = process.argv
const requests = () =>
  readFileSync(unitLog, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line))
const asked = (pattern) => requests().filter((r) => pattern.test(r.target))
const waitFor = async (pattern) => {
  for (let i = 0; i < 300 && asked(pattern).length === 0; i++) await sleep(100)
  return asked(pattern)
}
// Sets a field as typing would, through the field's own input handler.
const typeInto = (label, text) => `const f = document.querySelector('input[aria-label=${JSON.stringify(label)}]')
  f.value = ${JSON.stringify(text)}
  f.dispatchEvent(new Event('input', { bubbles: true }))
  return null`

const failures = await drive({ port, program }, async (t) => {
  const { page, until, expect } = t
  // Clicks through the page: the pills may sit under the window's own edge.
  const click = (css) => page(`document.querySelector(${JSON.stringify(css)}).click(); return null`)
  await until('the frame to show the unit', `return !!document.querySelector('#tab-cd')`, 150)
  await until('the opening to end', `return !document.querySelector('.opening')`, 200)

  await click('#tab-cd')
  await until('the disc’s release', `return document.querySelector('section[aria-label="CD"] header')?.innerText.includes('First Light')`, 100)
  // The unit answers the disc id's request with 404: the lookup only adds nothing.
  await waitFor(/getDiscid/)
  await sleep(500)
  expect('a refused disc lookup shows no notice', await page(`return document.querySelector('[title="Click to dismiss"]')?.innerText ?? null`), null)
  await click('section[aria-label="CD"] header button[title="Change the names before ripping"]')
  await page(typeInto('Album', 'Dawn’s Light'))
  await page(typeInto('Track 2', '“Second” — Song'))
  await page(`[...document.querySelectorAll('section[aria-label="CD"] header button')].find((b) => b.innerText.trim() === 'Rip').click(); return null`)
  const [upload] = await waitFor(/^\/b2cgi\.fcgi\?newRip&time=\d+$/)
  const json = JSON.stringify({ artist: 'The Band', album: "Dawn's Light", art: 'cddb-art-17', tracks: ['Opening', '"Second" - Song', 'Track 3'] })
  expect('the rip is one upload of the names, cleaned', [upload?.method, upload?.body], [
    'POST',
    `------DorvaneRipBoundary\r\nContent-Disposition: form-data; name="rip"\r\n\r\n${json}\r\n------DorvaneRipBoundary--\r\n`,
  ])
  expect('as multipart form data', upload?.headers.find(([name]) => name.toLowerCase() === 'content-type')?.[1],
    'multipart/form-data; boundary=----DorvaneRipBoundary')
  await until('the rip’s notice', `return document.body.innerText.includes("Ripping Dawn’s Light onto the Viroziv. It appears in the library when it's done.")`, 50)

  await click('#tab-usb')
  await until('the only drive, opened', `return document.querySelector('[data-testid="usb-place"]')?.innerText === 'USB A'`, 100)
  expect('both ports were listed, without a time stamp', asked(/listDir/).map((r) => r.target).sort(),
    ['/b2cgi.fcgi?listDir&path=/usba', '/b2cgi.fcgi?listDir&path=/usbc'])
  await click('section[aria-label="USB"] li button[title="Music"]')
  await until('the folder', `return document.querySelector('[data-testid="usb-place"]')?.innerText === 'USB A / Music'`, 100)
  const names = `[...document.querySelectorAll('section[aria-label="USB"] li .pane-name')].map((e) => e.innerText)`
  // The place's name can show a frame before the rows are filled in.
  await until('the folder’s rows', `const n = ${names}; return n.length > 0 && n.every((t) => t !== '')`, 100).catch(() => {})
  expect('its entries, folders first', await page(`return ${names}`), ['Live', '01 Intro.flac'])
  await click('button[aria-label="Import Live"]')
  const imports = await waitFor(/USBImport/)
  expect('the import names the folder', imports.map((r) => `${r.method} ${r.target}`), ['GET /b2cgi.fcgi?USBImport&path=/usba/Music/Live'])
  await sleep(600)
  execFileSync('/usr/bin/import', ['-window', 'root', screenshot])

  const widths = [768, 900, 980, 1100]
  const tabs = await page(`return [...document.querySelectorAll('[role="tablist"] [role="tab"]')].map((e) => e.innerText.trim())`)
  expect(`every library tab whole, on top and taken by a click at ${widths.join(', ')} px`, await tabRow(t, widths), allReachable(widths, tabs))
  await windowShots(t, 'bseries', shots, 'library')
})
process.exit(failures ? 1 : 0)

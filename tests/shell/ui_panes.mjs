// The library panes in the real window: the SD-card pane lists a fake unit's
// files and plays one, and the radio panel opens a folder and a station; the
// unit's own request log shows what was asked.
//   node ui_panes.mjs DRIVER_PORT PROGRAM UNIT_LOG
import { readFileSync } from 'node:fs'
import { drive, sleep } from './drive.mjs'

const [, , port, program, unitLog] = process.argv
const asked = () =>
  readFileSync(unitLog, 'utf8')
    .split('\n')
    .filter((line) => line)
    .map((line) => JSON.parse(line))
    .map((r) => `${r.method} ${r.target}`)
    .filter((line) => line !== 'GET /getStatus')
const waitFor = async (target) => {
  for (let i = 0; i < 300 && !asked().includes(target); i++) await sleep(100)
  return asked().includes(target)
}
// A row's own button: its title is the entry's name.
const row = (name) => `section li button[title="${name}"]`

const failures = await drive({ port, program }, async ({ page, click, until, expect }) => {
  await until('the page to show the unit', `return !!document.querySelector('#tab-sd')`, 150)
  await until('the opening to end', `return !document.querySelector('.opening')`, 200)
  const tabs = await page(`return [...document.querySelectorAll('[role="tablist"][aria-label="Library"] [role="tab"]')].map((t) => t.textContent.trim())`)
  expect('the library offers the card and the radio', ['SD Card', 'Radio'].every((t) => tabs.includes(t)), true)

  await click('#tab-sd')
  await until('the card listing', `return !!document.querySelector('${row('01 Intro.flac')}')`, 100)
  const names = await page(`return [...document.querySelectorAll('section li .pane-name')].map((e) => e.textContent.trim())`)
  expect('the card lists folders first, covers and dot files left out', names, ['Live', '01 Intro', 'booklet'])
  await click(row('01 Intro.flac'))
  expect('a file plays', await waitFor('GET /playFile?path=/sdcard/01%20Intro.flac'), true)

  await click('#tab-radio')
  await until('the directory top', `return !!document.querySelector('${row('Jazz')}')`, 100)
  await click(row('Jazz'))
  await until('the folder', `return !!document.querySelector('${row('Smooth One')}')`, 100)
  await click(row('Smooth One'))
  const radio = () => asked().filter((l) => /vTuner/.test(l))
  for (let i = 0; i < 300 && radio().length < 3; i++) await sleep(100)
  await sleep(500)  // and nothing more
  expect('the radio requests, in order', radio(), [
    'GET /vTunerTop',
    'GET /vTunerItem?index=0',
    'GET /vTunerItem?index=0',
  ])
  const line = `document.querySelector('section li .pane-sub')?.textContent.trim() ?? null`
  const want = 'Starting… a station takes about 25 seconds'
  await until('the station’s line', `return (${line}) === ${JSON.stringify(want)}`, 100).catch(() => {})
  expect(
    'the station shows as starting',
    await page(`return ${line}`),
    'Starting… a station takes about 25 seconds',
  )
})
process.exit(failures ? 1 : 0)

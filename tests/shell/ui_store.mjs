// The page's store in the real window: play and volume from the page's own
// controls reach the unit as the requests a Helix takes.
//   node ui_store.mjs DRIVER_PORT PROGRAM UNIT_LOG
import { readFileSync } from 'node:fs'
import { drive, sleep } from './drive.mjs'

const [, , port, program, unitLog] = process.argv
// Only what the two controls send: the polls and the listings the store
// reads at start are left out.
const asked = () =>
  readFileSync(unitLog, 'utf8')
    .split('\n')
    .filter((line) => /^GET \/(Event\?key=|setVolume\?)/.test(line))

const failures = await drive({ port, program }, async ({ page, click, until, expect }) => {
  await until('the page to show the unit', `return !!document.querySelector('section[aria-label="Now playing"] input[aria-label="Volume"]')`, 150)
  await until('the opening to end', `return !document.querySelector('.opening')`, 200)
  await click('[aria-label="Play"], [aria-label="Stop"]')
  // The slider's own input handler, as a drag ends at 60.
  await page(`const s = document.querySelector('input[aria-label="Volume"]')
              s.value = '60'
              s.dispatchEvent(new Event('input', { bubbles: true }))
              return null`)
  for (let i = 0; i < 300 && asked().length < 2; i++) await sleep(100)
  await sleep(500)  // nothing more follows
  expect('play and volume reach the unit, once each', asked(), ['GET /Event?key=play', 'GET /setVolume?volume=60'])
  expect('the slider shows the value sent', await page(`return document.querySelector('input[aria-label="Volume"]').value`), '60')
})
process.exit(failures ? 1 : 0)

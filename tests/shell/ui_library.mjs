// The B-series panes in the real window against a fake unit's scripted
// library: a search for an album plays it, and a playlist made from the page
// shows in the list; the unit's own request log shows what was asked.
//   node ui_library.mjs DRIVER_PORT PROGRAM UNIT_LOG
import { readFileSync } from 'node:fs'
import { drive, sleep } from './drive.mjs'

const [, , port, program, unitLog] = process.argv
// The unit's requests with their time stamps left out.
const asked = () =>
  readFileSync(unitLog, 'utf8')
    .split('\n')
    .filter((line) => line)
    .map((line) => JSON.parse(line))
    .map((r) => `${r.method} ${r.target.replace(/&time=\d+/, '')}`)
const waitFor = async (target) => {
  for (let i = 0; i < 300 && !asked().includes(target); i++) await sleep(100)
  return asked().includes(target)
}
// Clicks in the page: row buttons show only on hover, and narrow windows
// hide the tab pills behind the section bar.
const press = (css) => `document.querySelector(${JSON.stringify(css)}).click(); return null`
const typeInto = (css, text) => `const field = document.querySelector(${JSON.stringify(css)})
  field.value = ${JSON.stringify(text)}
  field.dispatchEvent(new Event('input', { bubbles: true }))
  return null`

const failures = await drive({ port, program }, async ({ page, until, expect }) => {
  await until('the frame shows the unit', `return !!document.querySelector('#tab-library') && !document.querySelector('.opening')`, 300)
  await page(press('#tab-library'))
  await until('the library lists its artists', `return !!document.querySelector('section li button[title="ABBA"]')`, 100)
  await page(press('[aria-label="Browse by"] button:nth-child(2)'))
  await page(typeInto('input[type="search"]', 'gold'))
  expect('the search asks the unit', await waitFor('GET /b2cgi.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=0&count=200&string=gold'), true)
  await until('the album is found', `return document.querySelectorAll('section li').length === 1 && !!document.querySelector('[aria-label="Play Gold"]')`, 100)
  await page(press('[aria-label="Play Gold"]'))
  expect('the album plays', await waitFor('GET /b2cgi.fcgi?playID&1000001&sonos=0'), true)

  await page(press('#tab-playlists'))
  await until('the playlists', `return !!document.querySelector('section li button[title="Road Trip"]')`, 100)
  await page(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'New playlist').click(); return null`)
  await until('the new playlist form', `return !!document.querySelector('input[aria-label="New playlist\\'s name"]')`, 50)
  await page(typeInto('input[aria-label="New playlist\'s name"]', ' Night Drive '))
  await page(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Make').click(); return null`)
  expect('the unit is asked to make it', await waitFor('GET /b2cgi.fcgi?newPlaylist&name=Night%20Drive'), true)
  await until('the new playlist shows in the list', `return !!document.querySelector('section li button[title="Night Drive"]')`, 100)
  const names = await page(`return [...document.querySelectorAll('section li .pane-name')].map((e) => e.textContent.trim())`)
  expect('the playlists, in natural order', names, ['Night Drive', 'Road Trip'])
})
process.exit(failures ? 1 : 0)

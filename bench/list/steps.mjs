// Drives the real window for bench/list_bench.sh: opens the Library tab on a
// unit of 10,000 artists, times scroll steps with one page and with every
// page loaded, and reads the web process's memory at each point.
//   node steps.mjs DRIVER_PORT PROGRAM
import { readFileSync, readdirSync } from 'node:fs'
import { drive, sleep } from '../../tests/shell/drive.mjs'

const [, , port, program] = process.argv
const TOTAL = 10000
const STEPS = 40
const SETTLE_MS = 3000
const SAMPLES = 7

// Proportional set size of WebKit's web processes, in MB.
function webProcessMb() {
  let kb = 0
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() !== 'WebKitWebProces') continue
      const pss = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
      kb += Number(pss?.[1] ?? 0)
    } catch {}
  }
  return kb / 1024
}

// How many rows the list holds: its rows' set size where the page keeps only
// those near the view, else the rows themselves.
const LOADED = `const first = document.querySelector('section[aria-label="Library"] li')
  if (!first) return 0
  return first.hasAttribute('aria-setsize') ? Number(first.getAttribute('aria-setsize'))
    : document.querySelectorAll('section[aria-label="Library"] li').length`
// The element that scrolls the list.
const SCROLLER = `const row = document.querySelector('section[aria-label="Library"] li')
  let box = row.parentElement
  while (box && !(/(auto|scroll)/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight)) box = box.parentElement`

// The times of jumps of the list to each row of `rows` in turn, each to
// the second frame after it.
const jumps = (rows) => `${SCROLLER}
  const frame = () => new Promise((r) => requestAnimationFrame(r))
  const height = row.offsetHeight
  const times = []
  for (const at of ${JSON.stringify(rows)}) {
    const start = performance.now()
    box.scrollTop = at * height
    await frame()
    await frame()
    times.push(performance.now() - start)
  }
  return times`
// The median step over `rows`, a few at a time (a page script has 30 s), after
// four steps to warm up.
async function steps(page, rows) {
  const times = []
  for (let i = 0; i < rows.length; i += 4) times.push(...(await page(jumps(rows.slice(i, i + 4)))))
  await page(`${SCROLLER}
    box.scrollTop = 0
    return null`)
  const timed = times.slice(4).sort((a, b) => a - b)
  return timed[timed.length >> 1]
}

// Samples a second apart once the page has settled; WebKit hands memory back
// in its own time, so one reading says little.
async function settledMb() {
  await sleep(SETTLE_MS)
  const samples = []
  for (let i = 0; i < SAMPLES; i++) {
    if (i) await sleep(1000)
    samples.push(webProcessMb())
  }
  if (process.env.LIST_BENCH_SAMPLES) console.log(samples.map((v) => v.toFixed(1)).join(' '))
  return samples.sort((a, b) => a - b)[samples.length >> 1]
}

let figures = null
const failures = await drive({ port, program }, async ({ page, until }) => {
  await until('the frame shows the unit', `return !!document.querySelector('#tab-library') && !document.querySelector('.opening')`, 600)
  const before = await settledMb()
  await page(`document.querySelector('#tab-library').click(); return null`)
  await until('one page of rows', `const n = (() => { ${LOADED} })(); return n >= 200`, 300)
  await sleep(SETTLE_MS)
  // Jumps of 60 rows, as far as one page goes without asking for the next.
  const onePage = await steps(page, Array.from({ length: STEPS + 4 }, (_, i) => ((i + 1) % 2) * 60))
  const onePageMb = await settledMb()
  const onePageRows = await page(LOADED)

  // Each scroll to the end brings the next page.
  for (let tries = 0; tries < 2000; tries++) {
    const n = await page(`${SCROLLER}
      box.scrollTop = box.scrollHeight
      await new Promise((r) => setTimeout(r, 100))
      return (() => { ${LOADED} })()`)
    if (n >= TOTAL) break
  }
  const allRows = await page(LOADED)
  await sleep(SETTLE_MS)
  // Jumps across the whole list.
  const all = await steps(page, Array.from({ length: STEPS + 4 }, (_, i) => ((i + 1) * 2477) % (TOTAL - 100)))
  const allMb = await settledMb()
  const held = await page(`return document.querySelectorAll('section[aria-label="Library"] li').length`)
  figures = { before, onePage, onePageMb, onePageRows, all, allMb, allRows, held }
})
if (failures || !figures) process.exit(1)

const f = figures
const ms = (v) => `${v.toFixed(1)} ms`
const mb = (v) => `${v >= 0 ? '+' : ''}${v.toFixed(1)} MB`
console.log(`web process before the Library: ${f.before.toFixed(1)} MB (PSS)`)
console.log(`scroll step, ${f.onePageRows} rows loaded: ${ms(f.onePage)}`)
console.log(`scroll step, ${f.allRows} rows loaded: ${ms(f.all)} (goal <= 50 ms)`)
console.log(`scroll step, ${f.allRows} rows over ${f.onePageRows}: ${(f.all / f.onePage).toFixed(2)}x (goal <= 2x one page)`)
console.log(`web process, ${f.onePageRows} rows loaded: ${mb(f.onePageMb - f.before)}`)
console.log(`web process, ${f.allRows} rows loaded: ${mb(f.allMb - f.before)} (goal <= +150 MB)`)
console.log(`rows in the page with ${f.allRows} loaded: ${f.held}`)

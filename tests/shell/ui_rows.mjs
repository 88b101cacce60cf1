// Steps the real-window scripts of both unit families share: the library
// column's tab row at the widths a window takes, and the screenshots that
// show the program at three widths in both themes.
//
//   import { sizePage, tabRow, windowShots } from './ui_rows.mjs'
//   const rows = await tabRow(t, [768, 900, 980, 1100])   // t: {page, call, session}
//   await windowShots(t, 'bseries', dir)                    // window-bseries-library-{dark,light}-{768,980,1280}.png
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Two frames, so a change is laid out and painted.
const painted = 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))'

// Resizes the window until its page is WIDTH wide (the window's own frame,
// if any, is added on top) and HEIGHT high.
export async function sizePage({ page, call, session }, width, height = 740) {
  let outer = { width, height }
  for (let i = 0; i < 4; i++) {
    await call('POST', `/session/${session}/window/rect`, outer)
    for (let k = 0; k < 20; k++) {
      const [w, h] = await page(`${painted}; return [innerWidth, innerHeight]`)
      if (w === width && h === height) return
      if (k === 19) outer = { width: outer.width + width - w, height: outer.height + height - h }
      else await sleep(50)
    }
  }
  const got = await page('return [innerWidth, innerHeight]')
  throw new Error(`the page did not take ${width}×${height}: it is ${got.join('×')}`)
}

// At each width: the tabs, those whose centre hit-tests to the tab itself,
// those a WebDriver click (at the element's centre, refused when something
// else lies there) selects, and whether the row scrolls. Every tab should
// appear in all three lists.
export async function tabRow(t, widths) {
  const seen = {}
  for (const width of widths) {
    await sizePage(t, width)
    const row = await t.page(`${painted}
      const strip = document.querySelector('[role="tablist"][aria-label="Library"]')
      const tabs = [...strip.querySelectorAll('[role="tab"]')]
      const hit = (el) => {
        const b = el.getBoundingClientRect()
        return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)?.closest('[role="tab"]') === el
      }
      const scrolls = [strip, strip.parentElement].some((el) => el.scrollWidth > el.clientWidth)
      return { ids: tabs.map((el) => el.id), names: tabs.map((el) => el.innerText.trim()), onTop: tabs.filter(hit).map((el) => el.innerText.trim()), scrolls }`)
    const chosen = []
    for (const [k, id] of row.ids.entries()) {
      const found = await t.call('POST', `/session/${t.session}/element`, { using: 'css selector', value: `#${id}` })
      try {
        await t.call('POST', `/session/${t.session}/element/${Object.values(found)[0]}/click`, {})
      } catch {
        continue
      }
      for (let i = 0; i < 20; i++) {
        if (await t.page(`return document.getElementById(${JSON.stringify(id)}).getAttribute('aria-selected') === 'true'`)) {
          chosen.push(row.names[k])
          break
        }
        await sleep(50)
      }
    }
    seen[width] = { tabs: row.names, onTop: row.onTop, chosen, scrolls: row.scrolls }
  }
  return seen
}

// What tabRow gives when every tab is whole, on top and chosen by a click.
export function allReachable(widths, names) {
  return Object.fromEntries(widths.map((w) => [w, { tabs: names, onTop: names, chosen: names, scrolls: false }]))
}

// The program's window, as the desktop shows it, at three page widths in both
// themes, with TAB chosen: DIR/window-FAMILY-library-THEME-WIDTH.png. A notice
// left by an earlier step (a listing the fake unit lacks) is clicked away first.
export async function windowShots(t, family, dir, tab) {
  const files = []
  await t.page(`document.querySelector('[title="Click to dismiss"]')?.click(); return null`)
  const xid = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Dorvane$']).toString().trim().split('\n')[0]
  for (const width of [768, 980, 1280]) {
    await sizePage(t, width)
    for (const theme of ['dark', 'light']) {
      await t.page(`document.documentElement.setAttribute('data-theme', ${JSON.stringify(theme)})
        await window.__dorvane.invoke('set_theme', { theme: ${JSON.stringify(theme)} })
        document.getElementById(${JSON.stringify(`tab-${tab}`)})?.click()
        ${painted}
        return null`)
      // The pane's cross-fade and the theme's transitions.
      await sleep(600)
      const file = join(dir, `window-${family}-library-${theme}-${width}.png`)
      execFileSync('import', ['-window', xid, file])
      files.push(file)
    }
  }
  return files
}

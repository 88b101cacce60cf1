// The built page in headless Chromium, served under the window's security
// policy, with a fake desktop shell injected before any page script.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { brotliCompressSync } from 'node:zlib'
import { CSP, connected, dist, snapshot, until, useHarness } from './harness.mjs'

const DARK_BG = 'rgb(13, 14, 17)'
const LIGHT_BG = 'rgb(243, 241, 236)'

const harness = useHarness()
const capability = JSON.parse(readFileSync(new URL('../../../config/capability.json', import.meta.url), 'utf8'))

async function openPage({ reply, withShell = true, prefs, colorScheme = 'dark', reducedMotion = 'no-preference' } = {}) {
  const ui = await harness.openPage({ snapshot: reply, shell: withShell, prefs, colorScheme, reducedMotion })
  await ui.page.locator('#app main').waitFor()
  return ui
}

describe('built files', () => {
  const html = () => readFileSync(join(dist, 'index.html'), 'utf8')

  it('lays out the entry page in order, with no inline script', () => {
    const page = html()
    assert.match(page, /^<!doctype html>\s*<html lang="en">/)
    const head = page.slice(page.indexOf('<head>'), page.indexOf('</head>'))
    const tags = [...head.matchAll(/<(meta|title|script|link)\b[^>]*>/g)].map(([tag]) => tag)
    const shape = tags.map((tag) => {
      if (tag.startsWith('<meta charset')) return 'charset'
      if (tag.includes('name="viewport"')) return `viewport ${tag.match(/content="([^"]*)"/)[1]}`
      if (tag.startsWith('<title')) return 'title'
      if (tag === '<script src="/appearance.js">') return 'appearance'
      if (tag.includes('rel="stylesheet"')) return 'stylesheet'
      if (tag.includes('type="module"')) return 'app'
      if (tag.includes('name="color-scheme"')) return `color-scheme ${tag.match(/content="([^"]*)"/)[1]}`
      if (tag.includes('rel="icon"')) return `icon ${tag.match(/href="([^"]*)"/)[1]}`
      if (tag.includes('rel="prefetch"')) return `prefetch ${tag.match(/href="\/assets\/([^"]*)"/)[1]}`
      if (tag.includes('name="dorvane:config"')) return `config ${tag.match(/content='([^']*)'/)[1]}`
      return tag
    })
    assert.deepEqual(shape, [
      'charset',
      'viewport width=device-width, initial-scale=1',
      'title',
      'appearance',
      'stylesheet',
      'app',
      'color-scheme light dark',
      'icon /favicon.png',
      'prefetch shell-core.js',
      'prefetch shell-event.js',
      'prefetch shell-window.js',
      'prefetch shell-opener.js',
      `config ${JSON.stringify({ appVersion: '1.0.0-beta.5', links: capability.links })}`,
    ])
    assert.match(head, /<title>Dorvane<\/title>/)
    for (const [script] of page.matchAll(/<script\b[^>]*>/g)) assert.match(script, /\bsrc="/, `inline script: ${script}`)
    assert.match(page, /<body>\s*<div id="app"><\/div>\s*<div id="overlays"><\/div>\s*<\/body>/)
  })

  it('stores the entry page under its two fallback names too', () => {
    for (const copy of ['404.html', '200.html']) assert.equal(readFileSync(join(dist, copy), 'utf8'), html())
  })

  it('ships the two fonts with their licence texts', () => {
    for (const name of ['figtree', 'geist-mono']) {
      const text = readFileSync(join(dist, 'licences', `${name}.txt`), 'utf8')
      assert.match(text, /SIL Open Font License, Version 1\.1/)
    }
    const fonts = readdirSync(join(dist, 'assets')).filter((f) => f.endsWith('.woff2'))
    assert.deepEqual(fonts.sort(), [
      'figtree-latin-ext-wght-normal.woff2',
      'figtree-latin-wght-normal.woff2',
      'geist-mono-cyrillic-ext-wght-normal.woff2',
      'geist-mono-cyrillic-wght-normal.woff2',
      'geist-mono-latin-ext-wght-normal.woff2',
      'geist-mono-latin-wght-normal.woff2',
      'geist-mono-symbols2-wght-normal.woff2',
      'geist-mono-vietnamese-wght-normal.woff2',
    ])
  })

  it('has a 32 × 32 RGBA page icon', () => {
    const png = readFileSync(join(dist, 'favicon.png'))
    assert.deepEqual([...png.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10])
    assert.equal(png.toString('latin1', 12, 16), 'IHDR')
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]], [32, 32, 8, 6])
  })

  it('keeps every script under 100 KB compressed', () => {
    const scripts = readdirSync(join(dist, 'assets')).filter((f) => f.endsWith('.js'))
    assert.ok(scripts.includes('app.js'))
    for (const file of scripts) {
      const size = brotliCompressSync(readFileSync(join(dist, 'assets', file))).length
      assert.ok(size < 100 * 1024, `${file} is ${size} bytes compressed`)
    }
  })
})

describe('page in the browser', () => {
  it('loads under the security policy with no errors and asks for the snapshot once', async () => {
    const ui = await openPage({ reply: snapshot({ phase: 'notFound', hint: 'offline' }) })
    const { page } = ui
    assert.equal(ui.response.headers()['content-security-policy'], CSP)
    await page.locator('h1', { hasText: 'No Viroziv found' }).waitFor()
    assert.deepEqual((await ui.calls('helix_snapshot')).map((c) => c.args), [{}])
    assert.deepEqual(await page.evaluate(() => window.__fake.listens), ['helix:state'])
    assert.equal(await page.title(), 'Dorvane')
    assert.ok(
      await page.evaluate(() => document.fonts.check('16px "Figtree Variable"') && document.fonts.check('12px "Geist Mono Variable"')),
      'both fonts loaded',
    )
    const fontFamily = await page.evaluate(() => getComputedStyle(document.body).fontFamily)
    assert.match(fontFamily, /^"?Figtree Variable"?, system-ui/)
    await ui.close()
  })

  it('shows "searching" without a shell, and does not fail', async () => {
    const ui = await openPage({ withShell: false })
    await ui.page.waitForTimeout(200)
    await ui.page.locator('h1', { hasText: 'Looking for your Viroziv' }).waitFor()
    await ui.close()
  })

  it('blocks a script that does not come with the page', async () => {
    const ui = await openPage()
    const ran = await ui.page.evaluate(async () => {
      const script = document.createElement('script')
      script.textContent = 'window.__injected = true'
      document.head.append(script)
      await new Promise((r) => setTimeout(r, 50))
      return window.__injected === true
    })
    assert.equal(ran, false)
    const violations = await ui.page.evaluate(() => window.__violations)
    assert.ok(violations.some((v) => v.startsWith('script-src')), `violations: ${violations}`)
    ui.problems.length = 0
    await ui.page.evaluate(() => (window.__violations.length = 0))
    await ui.close()
  })

  it('stops and reports a request that would leave the page', async () => {
    const ui = await openPage()
    await ui.page.evaluate(() => {
      const link = document.createElement('a')
      link.href = 'https://example.com/away'
      document.body.append(link)
      link.click()
    })
    for (let i = 0; i < 100 && ui.outside.length === 0; i++) await new Promise((r) => setTimeout(r, 20))
    assert.deepEqual(ui.outside, ['https://example.com/away'])
    // The page itself is gone to the browser's error page; only the context is left to close.
    await ui.context.close()
  })

  describe('appearance on the first frame', () => {
    const cases = [
      ['a light choice on a dark system', { appearance: 'light' }, 'dark', 'light', LIGHT_BG, 'light'],
      ['a dark choice on a light system', { appearance: 'dark' }, 'light', 'dark', DARK_BG, 'dark'],
      ['the system choice on a dark system', { appearance: 'system' }, 'dark', null, DARK_BG, 'dark'],
      ['the system choice on a light system', { appearance: 'system' }, 'light', null, LIGHT_BG, 'light'],
      ['no stored preferences on a light system', undefined, 'light', null, LIGHT_BG, 'light'],
      ['unreadable preferences on a light system', '{"appearance": "dark"', 'light', null, LIGHT_BG, 'light'],
      ['an unknown word on a dark system', { appearance: 'sepia' }, 'dark', null, DARK_BG, 'dark'],
    ]
    for (const [name, stored, colorScheme, theme, bg, scheme] of cases) {
      it(name, async () => {
        const ui = await harness.openPage({ prefs: stored, colorScheme, wait: false })
        if (typeof stored === 'string') ui.allowConsole(/stored preferences could not be read/)
        await ui.page.locator('#app main').waitFor()
        const first = await until(ui.page, () => window.__firstFrame, undefined, { what: 'the first frame' })
        assert.deepEqual(first, { theme, bg, scheme })
        await ui.close()
      })
    }

    it('would open in the system theme without the pre-paint script (so the check above means something)', async () => {
      const ui = await harness.openPage({
        prefs: { appearance: 'light' },
        colorScheme: 'dark',
        beforeLoad: (page) => page.route('**/appearance.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' })),
      })
      assert.equal((await until(ui.page, () => window.__firstFrame, undefined, { what: 'the first frame' })).bg, DARK_BG)
      await ui.close()
    })
  })

  it('drops the focus of a button clicked with the pointer, not of one pressed with the keyboard', async () => {
    const ui = await openPage()
    const { page } = ui
    await page.evaluate(() => {
      const button = document.createElement('button')
      button.id = 'probe'
      button.textContent = 'Probe'
      document.getElementById('overlays').append(button)
    })
    const focused = () => page.evaluate(() => document.activeElement?.id === 'probe')
    await page.click('#probe')
    assert.equal(await focused(), false)
    await page.focus('#probe')
    await page.keyboard.press('Enter')
    assert.equal(await focused(), true)
    await ui.close()
  })

  it('applies the global rules that every screen relies on', async () => {
    const ui = await openPage()
    const rules = await ui.page.evaluate(() => {
      const overlays = document.getElementById('overlays')
      const button = document.createElement('button')
      const field = document.createElement('input')
      const slider = Object.assign(document.createElement('input'), { type: 'range' })
      overlays.append(button, field, slider)
      const body = getComputedStyle(document.body)
      const height = (el) => el.getBoundingClientRect().height
      return {
        heights: [height(document.documentElement), height(document.body), height(document.getElementById('app'))],
        body: [body.overflow, body.cursor, body.userSelect, body.color],
        button: getComputedStyle(button).cursor,
        field: getComputedStyle(field).userSelect,
        slider: getComputedStyle(slider).height,
      }
    })
    assert.deepEqual(rules, {
      heights: [740, 740, 740],
      body: ['hidden', 'default', 'none', 'rgb(242, 240, 235)'],
      button: 'pointer',
      field: 'text',
      slider: '20px',
    })
    await ui.close()
  })

  it('cuts stylesheet animations short when reduced motion is asked for', async () => {
    const ui = await openPage({ reducedMotion: 'reduce' })
    const ring = await ui.page.evaluate(() => {
      const style = getComputedStyle(document.querySelector('.ring'))
      return [style.animationDuration, style.animationIterationCount]
    })
    assert.deepEqual(ring, ['1e-05s', '1'])
    await ui.close()
  })

  it('takes screenshots of the shell', async () => {
    for (const [state, reply] of [
      ['opening-over-searching', snapshot()],
      ['opening-over-connected', connected()],
    ]) {
      const ui = await openPage({ reply })
      await ui.page.locator('#app main').waitFor()
      await ui.page.waitForTimeout(1200)
      for (const file of await ui.shots('shell', state)) assert.ok(statSync(file).size > 0)
      await ui.close()
    }
  })
})

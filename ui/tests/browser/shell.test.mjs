// The built page in headless Chromium, served under the window's security
// policy, with a fake desktop shell injected before any page script.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { accessSync, constants, existsSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { delimiter, dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { brotliCompressSync } from 'node:zlib'
import { chromium } from 'playwright-core'
import { CSP, serve } from './serve.mjs'

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const dist = join(ui, 'dist')
const results = join(ui, 'test-results')

const DARK_BG = 'rgb(13, 14, 17)'
const LIGHT_BG = 'rgb(243, 241, 236)'

// The browser comes from a setting, else from PATH.
function findChromium() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name)
      try {
        accessSync(path, constants.X_OK)
        return path
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM_PATH)')
}

const initial = {
  phase: 'searching',
  device: null,
  status: null,
  candidates: [],
  scan: null,
  hint: null,
  retryAt: null,
}

function snapshot(over) {
  return { ...initial, ...over }
}

// Runs in the page before its scripts, as the desktop shell's injected bridge does.
function fakeShell({ reply, withShell, prefs }) {
  window.__violations = []
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`)
  })
  if (prefs !== undefined) {
    try {
      localStorage.setItem('helix-prefs', prefs)
    } catch {}
  }
  // What the first frame shows, recorded before anything is painted.
  requestAnimationFrame(() => {
    const root = document.documentElement
    window.__firstFrame = {
      theme: root.getAttribute('data-theme'),
      bg: document.body ? getComputedStyle(document.body).backgroundColor : null,
      scheme: getComputedStyle(root).colorScheme,
    }
  })
  if (!withShell) return
  const listeners = {}
  window.__fake = {
    calls: [],
    listens: [],
    push(event, payload) {
      for (const handler of listeners[event] ?? []) handler(payload)
    },
  }
  window.__dorvane = {
    invoke(name, args) {
      window.__fake.calls.push([name, args])
      if (name === 'helix_snapshot') return Promise.resolve(structuredClone(reply))
      return Promise.reject(`Command ${name} not found`)
    },
    listen(event, handler) {
      window.__fake.listens.push(event)
      ;(listeners[event] ??= []).push(handler)
    },
  }
}

let server
let browser

async function openPage({ reply = initial, withShell = true, prefs, colorScheme = 'dark', reducedMotion } = {}) {
  const context = await browser.newContext({ viewport: { width: 980, height: 740 }, colorScheme, reducedMotion })
  const page = await context.newPage()
  const problems = []
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'warning') problems.push(`console ${msg.type()}: ${msg.text()}`)
  })
  page.on('pageerror', (err) => problems.push(`page error: ${err.message}`))
  page.on('requestfailed', (req) => problems.push(`request failed: ${req.url()}`))
  page.on('response', (res) => {
    if (res.status() >= 400) problems.push(`HTTP ${res.status()}: ${res.url()}`)
  })
  await page.addInitScript(fakeShell, { reply, withShell, prefs })
  return { page, context, problems }
}

async function load(page) {
  await page.goto(`${server.origin}/`, { waitUntil: 'load' })
  await page.locator('[data-testid="phase"]').waitFor()
  await page.evaluate(() => document.fonts.ready)
}

async function phaseOf(page) {
  return page.locator('[data-testid="phase"]').getAttribute('data-phase')
}

async function noProblems(page, problems) {
  assert.deepEqual(await page.evaluate(() => window.__violations), [], 'security policy violations')
  assert.deepEqual(problems, [])
}

before(async () => {
  assert.ok(existsSync(join(dist, 'index.html')), 'build the page first (npm run build)')
  server = await serve(dist)
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  })
  mkdirSync(results, { recursive: true })
})

after(async () => {
  await browser?.close()
  await server?.close()
})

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
      'config {"appVersion":"1.0.0-beta.5"}',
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
    const { page, context, problems } = await openPage({ reply: snapshot({ phase: 'notFound', hint: 'offline' }) })
    const response = await page.goto(`${server.origin}/`, { waitUntil: 'load' })
    assert.equal(response.headers()['content-security-policy'], CSP)
    await page.locator('[data-phase="notFound"]').waitFor()
    await page.evaluate(() => document.fonts.ready)
    await page.locator('h1', { hasText: 'No Viroziv found' }).waitFor()
    const fake = await page.evaluate(() => window.__fake)
    assert.deepEqual(fake.calls, [['helix_snapshot', {}]])
    assert.deepEqual(fake.listens, ['helix:state'])
    assert.equal(await page.title(), 'Dorvane')
    assert.ok(
      await page.evaluate(() => document.fonts.check('16px "Figtree Variable"') && document.fonts.check('12px "Geist Mono Variable"')),
      'both fonts loaded',
    )
    const fontFamily = await page.evaluate(() => getComputedStyle(document.body).fontFamily)
    assert.match(fontFamily, /^"?Figtree Variable"?, system-ui/)
    await noProblems(page, problems)
    await context.close()
  })

  it('shows the phase that the pushed snapshots carry', async () => {
    const { page, context, problems } = await openPage()
    await load(page)
    assert.equal(await phaseOf(page), 'searching')
    assert.equal(await page.locator('h1').innerText(), 'Looking for your Viroziv')

    const steps = [
      [snapshot({ phase: 'choosing' }), 'choosing', 'Which Viroziv?', null],
      [
        snapshot({ phase: 'connected', device: { host: '192.168.1.50', port: 80 }, status: { family: 'helix' } }),
        'connected',
        'Connected to a Helix at 192.168.1.50',
        '192.168.1.50',
      ],
      [
        snapshot({ phase: 'reconnecting', device: { host: '192.168.1.50', port: 80 }, status: { family: 'helix' } }),
        'reconnecting',
        'Lost touch with the Helix. Looking for it again…',
        null,
      ],
      [
        snapshot({ phase: 'connected', device: { host: 'unit-7.lan', port: 8080 }, status: { family: 'bSeries' } }),
        'connected',
        'Connected to a Viroziv B-series at unit-7.lan:8080',
        'unit-7.lan:8080',
      ],
      [snapshot({ phase: 'notFound' }), 'notFound', 'No Viroziv found', null],
      [snapshot({ phase: 'searching' }), 'searching', 'Looking for your Viroziv', null],
    ]
    for (const [payload, phase, title, host] of steps) {
      await page.evaluate((p) => window.__fake.push('helix:state', p), payload)
      await page.locator(`[data-phase="${phase}"]`).waitFor()
      await page.locator('h1', { hasText: title }).waitFor()
      assert.equal(await page.locator('h1').count(), 1, `one title after ${phase}`)
      const hostShown = page.locator('[data-testid="host"]')
      assert.equal(host === null ? await hostShown.count() : await hostShown.innerText(), host === null ? 0 : host)
    }
    await noProblems(page, problems)
    await context.close()
  })

  it('shows "searching" without a shell, and does not fail', async () => {
    const { page, context, problems } = await openPage({ withShell: false })
    await load(page)
    await page.waitForTimeout(200)
    assert.equal(await phaseOf(page), 'searching')
    await page.screenshot({ path: join(results, 'shell-no-shell.png') })
    await noProblems(page, problems)
    await context.close()
  })

  it('blocks a script that does not come with the page', async () => {
    const { page, context } = await openPage()
    await load(page)
    const ran = await page.evaluate(async () => {
      const script = document.createElement('script')
      script.textContent = 'window.__injected = true'
      document.head.append(script)
      await new Promise((r) => setTimeout(r, 50))
      return window.__injected === true
    })
    assert.equal(ran, false)
    const violations = await page.evaluate(() => window.__violations)
    assert.ok(violations.some((v) => v.startsWith('script-src')), `violations: ${violations}`)
    await context.close()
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
        const prefs = stored === undefined ? undefined : typeof stored === 'string' ? stored : JSON.stringify(stored)
        const { page, context, problems } = await openPage({ prefs, colorScheme })
        await load(page)
        const first = await page.evaluate(() => window.__firstFrame)
        assert.deepEqual(first, { theme, bg, scheme })
        await noProblems(page, problems)
        await context.close()
      })
    }

    it('would open in the system theme without the pre-paint script (so the check above means something)', async () => {
      const { page, context } = await openPage({ prefs: JSON.stringify({ appearance: 'light' }), colorScheme: 'dark' })
      await page.route('**/appearance.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }))
      await load(page)
      assert.equal((await page.evaluate(() => window.__firstFrame)).bg, DARK_BG)
      await context.close()
    })
  })

  it('drops the focus of a button clicked with the pointer, not of one pressed with the keyboard', async () => {
    const { page, context } = await openPage()
    await load(page)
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
    await context.close()
  })

  it('applies the global rules that every screen relies on', async () => {
    const { page, context } = await openPage()
    await load(page)
    const rules = await page.evaluate(() => {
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
    await context.close()
  })

  it('cuts stylesheet animations short when reduced motion is asked for', async () => {
    const { page, context } = await openPage({ reducedMotion: 'reduce' })
    await load(page)
    const ring = await page.evaluate(() => {
      const style = getComputedStyle(document.querySelector('.ring'))
      return [style.animationDuration, style.animationIterationCount]
    })
    assert.deepEqual(ring, ['1e-05s', '1'])
    await context.close()
  })

  it('takes screenshots of the shell', async () => {
    const shots = [
      ['shell.png', 'dark', initial],
      [
        'shell-connected-light.png',
        'light',
        snapshot({ phase: 'connected', device: { host: '192.168.1.50', port: 80 }, status: { family: 'helix' } }),
      ],
    ]
    for (const [file, colorScheme, reply] of shots) {
      const { page, context, problems } = await openPage({ reply, colorScheme })
      await load(page)
      await page.locator(`[data-phase="${reply.phase}"]`).waitFor()
      await page.waitForTimeout(1200)
      await page.screenshot({ path: join(results, file) })
      assert.ok(statSync(join(results, file)).size > 0)
      await noProblems(page, problems)
      await context.close()
    }
  })
})

// The page's browser-test harness: the built page in headless Chromium,
// served under the window's own security policy, with a fake desktop shell
// (window.__dorvane) injected before any page script.
//
//   import { useHarness, reply, helixStatus, connected } from './harness.mjs'
//   const harness = useHarness()            // inside a describe(); starts the server and the browser
//   const ui = await harness.openPage({ snapshot: connected(helixStatus({ cdReady: true })),
//                                       replies: { helix_tracks: ['One', 'Two'] } })
//   await ui.page.getByRole('button', { name: 'Play' }).click()
//   assert.deepEqual(await ui.args('helix_press'), [{ key: 'play' }])
//   await ui.shots('now-playing', 'connected')  // dark and light, 980 and 600 px
//   await ui.close()                            // fails on console errors, policy violations, outside requests
//
// Replies (`replies[name]`, also `ui.reply(name, r)` later) run in the page:
//   a JSON value             resolved, a fresh copy per call
//   reply.bytes(data)        an ArrayBuffer (data: Uint8Array, Buffer, ArrayBuffer or an array of numbers)
//   reply.reject(error)      rejects with the error ({code, message} or bare text)
//   reply.delay(ms, r)       settles as r after ms (page time: page.clock holds it when installed)
//   reply.never()            never settles
//   a function (args, kit)   runs in the page (no closure over test variables); it may return any of the
//                            above or a promise; kit = {n (1-based call count), delay, reject, bytes, never}
// A command with no reply rejects with "Command {name} not found", as the shell does for one the core
// lacks; helix_history answers [] and the window operations (set_theme, is_fullscreen, start_dragging,
// open_url) answer null/false unless a test gives replies of its own.
//
// Every call is kept with its page time: ui.calls(name?) gives {name, args, at, end, outcome} records
// (end and outcome stay null while it runs), ui.args(name) the arguments alone, ui.maxInFlight(name)
// the most calls that were running at once. ui.push(snapshot) publishes "helix:state".
import { after, before } from 'node:test'
import assert from 'node:assert/strict'
import { accessSync, constants, existsSync, mkdirSync } from 'node:fs'
import { delimiter, dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { CSP, serve } from './serve.mjs'

export * from '../kit/status.mjs'
export { CSP }

export const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
export const dist = join(ui, 'dist')
// The component page (vite.kit.config.ts): shared components in scenes of their own.
export const distKit = join(ui, 'dist-kit')
// Screenshots: UI_SHOTS (the ctest run sets BUILD_DIR/ui-shots), else ui/test-results/ui-shots.
export const shotsDir = process.env.UI_SHOTS ?? join(ui, 'test-results', 'ui-shots')

// The browser comes from a setting, else from PATH.
export function findChromium() {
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

// Reply markers, turned into page code by `encode`.
const MARK = Symbol('reply')
export const reply = {
  bytes: (data) => ({ [MARK]: 'bytes', data: Buffer.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data) }),
  reject: (error) => ({ [MARK]: 'reject', error }),
  delay: (ms, then) => ({ [MARK]: 'delay', ms, then }),
  never: () => ({ [MARK]: 'never' }),
}

// Page source for one reply.
function encode(r) {
  if (typeof r === 'function') return `(${r.toString()})`
  if (r instanceof ArrayBuffer || ArrayBuffer.isView(r)) return encode(reply.bytes(r))
  if (r && r[MARK] === 'bytes') return `kit.bytes(${JSON.stringify(r.data.toString('base64'))}, true)`
  if (r && r[MARK] === 'reject') return `kit.reject(${JSON.stringify(r.error)})`
  if (r && r[MARK] === 'delay') return `kit.delay(${Number(r.ms)}, ${encode(r.then)})`
  if (r && r[MARK] === 'never') return 'kit.never()'
  return `kit.value(${JSON.stringify(r === undefined ? null : r)})`
}

function encodeAll(replies) {
  return `{${Object.entries(replies)
    .map(([name, r]) => `${JSON.stringify(name)}: ${encode(r)}`)
    .join(',\n')}}`
}

// Runs in the page before its scripts, as the desktop shell's injected bridge does.
function installFakeShell(config, makeReplies) {
  window.__violations = []
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`)
  })
  if (config.prefs !== null) {
    try {
      localStorage.setItem('helix-prefs', config.prefs)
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
  if (!config.shell) return

  class Marked {
    constructor(kind, fields) {
      Object.assign(this, fields, { kind })
    }
  }
  const kit = {
    value: (v) => new Marked('value', { v }),
    bytes: (data, base64) => {
      if (!base64) return new Marked('bytes', { make: () => new Uint8Array(data).buffer })
      return new Marked('bytes', { make: () => Uint8Array.from(atob(data), (c) => c.charCodeAt(0)).buffer })
    },
    reject: (error) => new Marked('reject', { error }),
    delay: (ms, then) => new Marked('delay', { ms, then }),
    never: () => new Marked('never', {}),
  }
  const settle = (r, args, n) => {
    if (r instanceof Promise) return r.then((v) => settle(v, args, n))
    if (typeof r === 'function') {
      try {
        return settle(r(args, { ...kit, n }), args, n)
      } catch (error) {
        return Promise.reject(error)
      }
    }
    if (r instanceof Marked) {
      if (r.kind === 'value') return Promise.resolve(r.v === undefined ? null : structuredClone(r.v))
      if (r.kind === 'bytes') return Promise.resolve(r.make())
      if (r.kind === 'reject') return Promise.reject(structuredClone(r.error))
      if (r.kind === 'delay') return new Promise((done) => setTimeout(done, r.ms)).then(() => settle(r.then, args, n))
      return new Promise(() => {})
    }
    if (r instanceof ArrayBuffer) return Promise.resolve(r)
    return Promise.resolve(r === undefined ? null : structuredClone(r))
  }

  const windowOps = { set_theme: null, is_fullscreen: false, start_dragging: null, open_url: null }
  // The history answers without a unit in the core too; the page asks for it at start.
  const replies = { helix_snapshot: kit.value(config.snapshot), helix_history: kit.value([]), ...makeReplies(kit) }
  const listeners = {}
  const counts = {}
  window.__fake = {
    calls: [],
    listens: [],
    replies,
    kit,
    emit(event, payload) {
      for (const handler of listeners[event] ?? []) handler(structuredClone(payload))
    },
  }
  const bridge = {
    invoke(name, args) {
      const record = { name, args: structuredClone(args ?? {}), at: performance.now(), end: null, outcome: null }
      window.__fake.calls.push(record)
      counts[name] = (counts[name] ?? 0) + 1
      let answer
      if (name in replies) answer = settle(replies[name], record.args, counts[name])
      else if (name in windowOps) answer = Promise.resolve(windowOps[name])
      else answer = Promise.reject(`Command ${name} not found`)
      const mark = (outcome) => () => {
        record.end = performance.now()
        record.outcome = outcome
      }
      answer.then(mark('resolved'), mark('rejected'))
      return answer
    },
    listen(event, handler) {
      window.__fake.listens.push(event)
      ;(listeners[event] ??= []).push(handler)
    },
  }
  Object.defineProperty(window, '__dorvane', { value: Object.freeze(bridge), writable: false, configurable: false })
}

export const THEMES = ['dark', 'light']
export const WIDTHS = [980, 600]

// useHarness({ kit: true }) serves the component page in place of the built page;
// `args` adds browser flags (Chromium's fake microphone, say).
export function useHarness({ kit = false, args = [] } = {}) {
  const root = kit ? distKit : dist
  let server
  let browser
  const open = new Set()

  before(async () => {
    assert.ok(existsSync(join(root, 'index.html')), kit ? 'build the component page first (npm run build:kit)' : 'build the page first (npm run build)')
    server = await serve(root)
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
        ...args,
      ],
    })
    mkdirSync(shotsDir, { recursive: true })
  })

  after(async () => {
    for (const context of open) await context.close().catch(() => {})
    await browser?.close()
    await server?.close()
  })

  // Opens the page. Options: snapshot (helix_snapshot's reply), replies, prefs (an object, raw text, or
  // undefined for none stored), shell (false: no window.__dorvane), viewport, colorScheme ('dark'),
  // reducedMotion ('reduce': the opening and other motion stay short), locale ('en-GB'), timezoneId
  // ('Europe/London'), clock (true or {time}: page.clock installed, paused, before the page loads), wait (false:
  // return right after navigation instead of once the store has asked for the snapshot), path ('/'),
  // beforeLoad (async (page) => {}: routes and the like, set up before the page loads).
  async function openPage(opts = {}) {
    const {
      snapshot: first = null,
      replies = {},
      prefs,
      shell = true,
      viewport = { width: 980, height: 740 },
      colorScheme = 'dark',
      reducedMotion = 'reduce',
      locale = 'en-GB',
      timezoneId = 'Europe/London',
      clock = false,
      wait = true,
      path = '/',
      beforeLoad,
    } = opts
    const context = await browser.newContext({ viewport, colorScheme, reducedMotion, locale, timezoneId })
    open.add(context)
    const page = await context.newPage()
    const problems = []
    const allowed = []
    const note = (text) => problems.push(text)
    page.on('console', (msg) => {
      if (msg.type() === 'error' || msg.type() === 'warning') note(`console ${msg.type()}: ${msg.text()}`)
    })
    page.on('pageerror', (err) => note(`page error: ${err.message}`))
    page.on('requestfailed', (req) => {
      if (!req.url().startsWith('blob:')) note(`request failed: ${req.url()}`)
    })
    page.on('response', (res) => {
      if (res.status() >= 400) note(`HTTP ${res.status()}: ${res.url()}`)
    })
    // Nothing leaves the page's origin: the shell serves everything it shows.
    const outside = []
    await context.route(
      (url) => url.origin !== server.origin,
      (route) => {
        outside.push(route.request().url())
        return route.abort('blockedbyclient')
      },
    )
    const stored = prefs === undefined ? null : typeof prefs === 'string' ? prefs : JSON.stringify(prefs)
    const config = JSON.stringify({ snapshot: first ?? initialSnapshot(), prefs: stored, shell })
    await page.addInitScript({ content: `(${installFakeShell.toString()})(${config}, (kit) => (${encodeAll(replies)}))` })
    if (clock) {
      // Paused: page time moves only with page.clock.runFor / fastForward.
      const time = (clock === true ? undefined : clock.time) ?? Date.now()
      await page.clock.install({ time })
      await page.clock.pauseAt(new Date(time).getTime() + 1000)
    }

    const handle = {
      page,
      context,
      problems,
      outside,
      origin: server.origin,
      // Lets problems that match through (a test that expects a console line, say); may come after them.
      allowConsole(pattern) {
        allowed.push(pattern)
      },
      async calls(name) {
        const all = await page.evaluate(() => window.__fake?.calls ?? [])
        return name === undefined ? all : all.filter((c) => c.name === name)
      },
      async names() {
        return (await handle.calls()).map((c) => c.name)
      },
      async args(name) {
        return (await handle.calls(name)).map((c) => c.args)
      },
      async maxInFlight(name) {
        const spans = await handle.calls(name)
        const edges = spans.flatMap((c) => [[c.at, 1], [c.end ?? Infinity, -1]]).sort((a, b) => a[0] - b[0] || a[1] - b[1])
        let now = 0
        let most = 0
        for (const [, step] of edges) most = Math.max(most, (now += step))
        return most
      },
      async forgetCalls() {
        await page.evaluate(() => (window.__fake.calls.length = 0))
      },
      push(snapshot) {
        return handle.emit('helix:state', snapshot)
      },
      emit(event, payload) {
        return page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload])
      },
      // Replaces one reply from now on.
      reply(name, r) {
        return page.evaluate(`(() => { const kit = window.__fake.kit; window.__fake.replies[${JSON.stringify(name)}] = ${encode(r)} })()`)
      },
      async prefs() {
        return page.evaluate(() => localStorage.getItem('helix-prefs'))
      },
      // Saves NAME-STATE-{dark,light}-{980,600}.png; the theme is forced for the shot and put back after.
      // With a clock, each width moves page time on by 34 ms.
      async shots(name, state = 'default') {
        const size = page.viewportSize()
        const theme = await page.evaluate(() => document.documentElement.getAttribute('data-theme'))
        const files = []
        for (const t of THEMES) {
          await page.evaluate((word) => document.documentElement.setAttribute('data-theme', word), t)
          for (const width of WIDTHS) {
            await page.setViewportSize({ width, height: size.height })
            // Two frames, so the new width is laid out and painted; a paused clock holds frames too.
            if (clock) await page.clock.runFor(34)
            else await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))))
            const file = join(shotsDir, `${name}-${state}-${t}-${width}.png`)
            await page.screenshot({ path: file })
            files.push(file)
          }
        }
        await page.setViewportSize(size)
        await page.evaluate((word) => {
          if (word === null) document.documentElement.removeAttribute('data-theme')
          else document.documentElement.setAttribute('data-theme', word)
        }, theme)
        return files
      },
      // Fails on what went wrong in the page, then closes it.
      async close() {
        try {
          if (!page.isClosed()) {
            assert.deepEqual(await page.evaluate(() => window.__violations), [], 'security policy violations')
          }
          assert.deepEqual(outside, [], 'requests that left the page')
          assert.deepEqual(
            problems.filter((text) => !allowed.some((pattern) => pattern.test(text))),
            [],
            'problems in the page',
          )
        } finally {
          open.delete(context)
          await context.close()
        }
      },
    }

    if (beforeLoad) await beforeLoad(page)
    handle.response = await page.goto(`${server.origin}${path}`, { waitUntil: 'load' })
    if (wait) {
      if (shell) await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_snapshot'))
      await page.evaluate(() => document.fonts.ready)
    }
    return handle
  }

  return {
    openPage,
    get origin() {
      return server.origin
    },
  }
}

// Polls from the test's side, so it works with page.clock installed too.
export async function until(page, fn, arg, { timeout = 10000, what = 'the condition' } = {}) {
  const end = Date.now() + timeout
  for (;;) {
    const value = await page.evaluate(fn, arg)
    if (value) return value
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await new Promise((r) => setTimeout(r, 20))
  }
}

function initialSnapshot() {
  return { phase: 'searching', device: null, status: null, candidates: [], scan: null, hint: null, retryAt: null }
}

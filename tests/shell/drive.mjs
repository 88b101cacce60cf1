// A minimal WebDriver client for the real window (WebKitWebDriver): one
// session per program run, scripts run in the page, elements found by CSS and
// clicked or typed into as a user would.
//
//   import { drive } from './drive.mjs'
//   const failures = await drive({ port, program }, async (t) => {
//     t.expect('the page is up', await t.page('return document.title'), 'Dorvane')
//     await t.click('[aria-label="Play"]')
//   })
//   process.exit(failures ? 1 : 0)
//
// t.page(body): runs `body` (the source of an async function) in the page, gives its value.
// t.settle(name, args): how window.__dorvane.invoke settles: {resolved} ({bytes} for an ArrayBuffer) or {rejected}.
// t.find(css), t.click(css), t.keys(css, text): element actions (WebDriver key codes in text, e.g. '\uE013' for ↑).
// t.until(what, body, tries): polls t.page(body) every 100 ms until it gives a true value.
// t.expect(what, actual, expected): compares with sorted keys, prints ok/FAIL, counts failures.
//
// connect({ port, program, args }): a session of its own on the driver at PORT
// once the driver answers, for scripts that run their own steps:
// { call(method, path, body), page(body), id }.
export async function connect({ port, program, args = ['--automation'] }) {
  const base = `http://127.0.0.1:${port}`
  const call = async (method, path, body) => {
    const r = await fetch(base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    const reply = await r.json()
    if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply)}`)
    return reply.value
  }
  for (let i = 0; ; i++) {
    try { await call('GET', '/status'); break } catch (e) {
      if (i > 300) throw e
      await sleep(100)
    }
  }
  const session = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args } } },
  })
  const id = session.sessionId
  const page = (body) =>
    call('POST', `/session/${id}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
               (async () => { ${body} })().then((v) => done({ v }), (e) => done({ thrown: String(e) }))`,
      args: [],
    }).then((r) => {
      if ('thrown' in r) throw new Error(`page script threw: ${r.thrown}`)
      return r.v
    })
  return { call, page, id }
}

export async function drive({ port, program, args = ['--automation'] }, scenario) {
  const { call, page, id } = await connect({ port, program, args })
  const settle = (name, callArgs) =>
    page(`return window.__dorvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(callArgs)}).then(
            (v) => ({ resolved: v instanceof ArrayBuffer ? { bytes: [...new Uint8Array(v)] } : v }),
            (e) => ({ rejected: e }))`)
  const find = async (css) => {
    const found = await call('POST', `/session/${id}/element`, { using: 'css selector', value: css })
    // The element reference's one key is the standard's fixed name.
    const ref = found && Object.values(found)[0]
    if (!ref) throw new Error(`no element ${css}: ${JSON.stringify(found)}`)
    return ref
  }
  const click = async (css) => call('POST', `/session/${id}/element/${await find(css)}/click`, {})
  const keys = async (css, text) => call('POST', `/session/${id}/element/${await find(css)}/value`, { text })
  const until = async (what, body, tries = 100) => {
    for (let i = 0; i < tries; i++) {
      const v = await page(body)
      if (v) return v
      await sleep(100)
    }
    throw new Error(`timed out waiting for ${what}`)
  }

  // The driver hands objects back with their keys in an order of its own, so
  // values are compared with sorted keys; the page checks key order itself.
  const canonical = (v) =>
    Array.isArray(v) ? v.map(canonical)
    : v && typeof v === 'object' ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical(v[k])]))
    : v
  let failures = 0
  const expect = (what, actual, expected) => {
    const a = JSON.stringify(canonical(actual)), e = JSON.stringify(canonical(expected))
    if (a === e) console.log(`ok   ${what}`)
    else { failures++; console.log(`FAIL ${what}\n     got      ${a}\n     expected ${e}`) }
  }

  try {
    for (let i = 0; ; i++) {
      const ready = await page(`return document.readyState === 'complete' && !!window.__dorvane &&
                                       !!document.querySelector('#app')?.children.length`)
      if (ready) break
      if (i > 600) throw new Error('the page did not come up')
      await sleep(100)
    }
    await scenario({ page, settle, find, click, keys, until, expect, sleep, call, session: id })
  } catch (e) {
    failures++
    console.log(`FAIL ${e.stack ?? e}`)
  } finally {
    await call('DELETE', `/session/${id}`).catch((e) => { failures++; console.log(`FAIL ending the session: ${e}`) })
  }
  return failures
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms))
}

// The real-window checks of the shell: the program against a fake unit
// ("program"), and the shell's bridge against a scripted core ("bridge").
//   node window.mjs DRIVER_PORT PROGRAM program|bridge SCREENSHOT
import { execFileSync } from 'node:child_process'
import { drive } from './drive.mjs'

const [, , port, program, mode, screenshot] = process.argv

const failures = await drive({ port, program }, async ({ page, settle, expect }) => {
  expect('the window shows the embedded entry page', await page('return location.href'),
         'dorvane://localhost/index.html')

  if (mode === 'program') {
    // The session connects to the fake unit named in HELIX_ADDRESS.
    let snap
    for (let i = 0; i < 300; i++) {
      snap = (await settle('helix_snapshot', {})).resolved
      if (snap?.phase === 'connected') break
      await new Promise((r) => setTimeout(r, 100))
    }
    expect('helix_snapshot shows the fake unit connected',
           [snap?.phase, snap?.device, snap?.status?.family, snap?.status?.volume],
           ['connected', { host: '127.0.0.1', port: Number(process.env.UNIT_PORT) }, 'helix', 30])
    // The unit starts playing: one event for the change, one history line,
    // and nothing more while it plays on.
    await page(`window.__seen = []; window.__dorvane.listen('helix:state', (p) => window.__seen.push(p)); return null`)
    const { writeFileSync } = await import('node:fs')
    writeFileSync(process.env.UNIT_STATUS, JSON.stringify({
      ...JSON.parse(process.env.UNIT_PLAYING), Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis' }))
    process.kill(Number(process.env.UNIT_PID), 'SIGHUP')
    let seen = []
    for (let i = 0; i < 300; i++) {
      seen = await page('return window.__seen.map((p) => [p.phase, p.status?.playing, p.status?.track])')
      if (seen.length) break
      await new Promise((r) => setTimeout(r, 100))
    }
    await new Promise((r) => setTimeout(r, 3500))  // polls go on; nothing changes
    seen = await page('return window.__seen.map((p) => [p.phase, p.status?.playing, p.status?.track])')
    expect('one helix:state event for the change', seen, [['connected', true, 'Blue in Green']])
    const history = (await settle('helix_history', {})).resolved
    expect('one history entry', history?.map((p) => [p.track, p.artist]), [['Blue in Green', 'Miles Davis']])
    // Let the screen settle before the picture.
    await new Promise((r) => setTimeout(r, 500))
    execFileSync('/usr/bin/import', ['-window', 'root', screenshot])
  } else {
    expect('a JSON reply, arguments passed through', await settle('helix_hello', { fromSearch: true, n: [1, { a: null }] }),
           { resolved: { echo: { fromSearch: true, n: [1, { a: null }] }, fixed: { zeta: 1, alpha: 2 } } })
    expect('keys keep their order both ways', await page(`
        const v = await window.__dorvane.invoke('helix_hello', { zeta: 1, alpha: 2, mid: { b: 1, a: 2 } })
        return [Object.keys(v), Object.keys(v.fixed), Object.keys(v.echo), Object.keys(v.echo.mid)]`),
           [['echo', 'fixed'], ['zeta', 'alpha'], ['zeta', 'alpha', 'mid'], ['b', 'a']])
    expect('a byte reply arrives as an ArrayBuffer', await settle('helix_art', {}),
           { resolved: { bytes: [0, 1, 2, 127, 128, 254, 255] } })
    expect('a picture-sized byte reply arrives whole', await page(`
        const v = new Uint8Array(await window.__dorvane.invoke('helix_art', { size: 3000001 }))
        let wrong = 0
        for (let i = 0; i < v.length; i++) if (v[i] !== ((i * 7) & 255)) wrong++
        return [v.length, wrong]`), [3000001, 0])
    expect('a {code, message} rejection', await settle('viroziv_seek', {}),
           { rejected: { code: 'invalid', message: 'The fraction is out of range.' } })
    expect('a bare-text rejection', await settle('app_check_update', {}),
           { rejected: 'The update feed could not be read.' })
    expect('a reply and events from another thread, events in order', await page(`
        const seen = []
        window.__dorvane.listen('helix:state', (p) => seen.push(p))
        const reply = await window.__dorvane.invoke('helix_rescan')
        for (let i = 0; i < 1000 && seen.length < 5; i++) await new Promise((r) => setTimeout(r, 20))
        return { reply, ns: seen.map((p) => p.n),
                 ownProto: seen.every((p) => Object.prototype.hasOwnProperty.call(p, '__proto__')) }`),
           { reply: null, ns: [1, 2, 3, 4, 5], ownProto: true })
    expect('an event the page cannot read still leaves the page working', await page(`
        const stop = window.__dorvane.listen('helix:state', () => {})
        await window.__dorvane.invoke('helix_clear_history')
        await new Promise((r) => setTimeout(r, 200))
        stop()
        return typeof window.__dorvane.invoke`), 'function')
    for (const name of ['Helix_snapshot', 'helix_snapshot ', 'close', 'set_size'])
      expect(`unknown or ungranted ${JSON.stringify(name)} is refused`, await settle(name, {}),
             { rejected: `Command ${name} not found` })
    expect('open_url refuses an address off the list', await settle('open_url', { url: 'https://dorvane.app/' }),
           { rejected: 'Not allowed to open https://dorvane.app/' })
    expect('open_url opens a listed link', await settle('open_url', { url: 'https://dorvane.app/terms/' }),
           { resolved: null })
    expect('is_fullscreen', await settle('is_fullscreen', {}), { resolved: false })
    expect('start_dragging without a held button', await settle('start_dragging', {}), { resolved: null })
    expect('set_theme follows the page into the colour scheme', await page(`
        const dark = () => matchMedia('(prefers-color-scheme: dark)').matches
        const until = async (want) => {
          for (let i = 0; i < 300 && dark() !== want; i++) await new Promise((r) => setTimeout(r, 50))
          return dark()
        }
        await window.__dorvane.invoke('set_theme', { theme: 'dark' }); const a = await until(true)
        // Asked again for the theme in force, the shell leaves it as it is.
        const again = await window.__dorvane.invoke('set_theme', { theme: 'dark' }); const still = dark()
        await window.__dorvane.invoke('set_theme', { theme: 'light' }); const b = await until(false)
        await window.__dorvane.invoke('set_theme', { theme: null }); await until(false)
        return [a, again, still, b]`), [true, null, true, false])
    expect('the bridge cannot be replaced by the page', await page(`
        try { window.__dorvane = null } catch {}
        return typeof window.__dorvane.invoke`), 'function')
    expect('an inline script the policy does not list is blocked', await page(`
        const s = document.createElement('script')
        s.textContent = 'window.__inlineRan = true'
        document.head.appendChild(s)
        await new Promise((r) => setTimeout(r, 100))
        return window.__inlineRan === true`), false)
    expect('HTML replies carry the policy', await page(`
        const r = await fetch('/nope')
        return [r.headers.get('content-type'), r.headers.get('content-security-policy')]`),
           ['text/html', "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; " +
                         "font-src 'self' data:; connect-src 'self' ipc:; script-src 'self'"])
    expect('new windows are refused', await page(`return window.open('https://example.com/') === null`), true)
    await page(`setTimeout(() => { location.href = 'https://example.com/' }, 0); return null`)
    await new Promise((r) => setTimeout(r, 1000))
    expect('navigating away is refused', await page('return location.href'), 'dorvane://localhost/index.html')
  }

  // Replies keep the core's key order: each reply, written out again by
  // JSON.stringify in the page, is the core's own text, call after call (a
  // scrambled order shows within a few).
  const sameText = async (what, name, args, text, times = 15) => {
    const texts = await page(`
        const texts = []
        for (let i = 0; i < ${times}; i++)
          texts.push(await window.__dorvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(
            (v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e)))
        return texts`)
    expect(what, texts.find((t) => t !== text) ?? text, text)
  }
  if (mode === 'program') {
    // Every field of a status filled, nested members of the unit's own among
    // them; the same track, so the history is not touched.
    const { writeFileSync } = await import('node:fs')
    writeFileSync(process.env.UNIT_STATUS, JSON.stringify({
      ...JSON.parse(process.env.UNIT_PLAYING), Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis',
      ssid: 'HomeNet', update: '2.5.0', artFlag: 1, artUrl: '/art/current.jpg?t=17', qfd: 1234.5, duration: 4,
      snippetRate: 1.5, breadcrumbs: 'Top>Genres>Jazz', station: 'Jazz &amp; Blues FM',
      favourites: [{ name: 'Jazz FM', logo: 'https://logos.example/j.png' }, { name: 'Radio 3', desc: 'Classical' }],
      zz: { y: [1, 2.5, { q: null, b: 'x' }], a: { d: 1, c: 2 } }, orderMark: 1 }))
    process.kill(Number(process.env.UNIT_PID), 'SIGHUP')
    const text = execFileSync(process.env.SNAPSHOT_TEXT, ['127.0.0.1', process.env.UNIT_PORT, process.env.UNIT_STATUS])
      .toString()
    for (let i = 0; i < 300; i++) {
      if ((await settle('helix_snapshot', {})).resolved?.status?.raw?.orderMark) break
      await new Promise((r) => setTimeout(r, 100))
    }
    await sameText('helix_snapshot, connected with a full status, in the core\'s order', 'helix_snapshot', {}, text)
    await sameText('a {code, message} rejection in the core\'s order', 'helix_set_snippet', { seconds: 3 },
                   'rejected {"code":"invalid","message":"Snippet duration must be 2, 4 or 8 seconds, not 3."}')
  } else {
    const { readFileSync } = await import('node:fs')
    await sameText('a listing-shaped nested reply in the core\'s order', 'helix_radio_top', {},
                   readFileSync(process.env.FAKE_LISTING).toString())
    await sameText('a {code, message} rejection in the core\'s order', 'viroziv_seek', {},
                   'rejected {"code":"invalid","message":"The fraction is out of range."}')
    expect('an event keeps the core\'s order and every character', await page(`
        const texts = []
        const stop = window.__dorvane.listen('helix:state', (p) => texts.push(JSON.stringify(p)))
        await window.__dorvane.invoke('helix_radio_open')
        for (let i = 0; i < 500 && !texts.length; i++) await new Promise((r) => setTimeout(r, 20))
        stop()
        return texts`), [readFileSync(process.env.FAKE_LISTING).toString()])
  }
})
process.exit(failures ? 1 : 0)

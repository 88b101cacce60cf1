// The frame, the connection screen, the update banner and the opening, in
// the built page with a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, helixStatus, reply, shotsDir, snapshot, until, useHarness } from './harness.mjs'

const harness = useHarness()
// What the store loads by itself, answered so that no notice covers the screen.
const loads = { helix_history: [], helix_settings: [], helix_tracks: [], helix_files: [], app_updates_enabled: false, app_update_stalled: null }
const open = (opts = {}) => harness.openPage({ ...opts, replies: { ...loads, ...opts.replies } })
// Screenshots wait for the opening to have gone.
const gone = (page) => until(page, () => !document.querySelector('.opening'), undefined, { timeout: 20000, what: 'the opening to end' })
const helixCdCard = () => connected(helixStatus({ cdReady: true, sdMounted: true }))

describe('connection screen', () => {
  it('shows each phase with its texts', async () => {
    const ui = await open({ snapshot: snapshot({ scan: { scanned: 12, total: 48, networks: ['192.168.1.0/24', '10.0.0.0/24'] } }) })
    const { page } = ui
    await page.getByRole('heading', { name: 'Looking for your Viroziv' }).waitFor()
    await page.getByText('192.168.1.0/24, 10.0.0.0/24 · 12 / 48').waitFor()
    assert.equal(await page.getByRole('progressbar', { name: 'Search progress' }).getAttribute('aria-valuenow'), '25')
    await gone(page)
    await ui.shots('connection', 'searching')

    await ui.push(snapshot({ scan: { scanned: 0, total: 0, networks: [] } }))
    await page.getByText('local network · 0 / 0').waitFor()
    assert.equal(await page.getByRole('progressbar').getAttribute('aria-valuenow'), '0')
    await ui.push(snapshot())
    await page.getByText('Trying its last known address').waitFor()

    const candidates = [
      { device: { host: '192.168.1.50', port: 80 }, status: helixStatus({ track: 'So What' }) },
      { device: { host: 'unit-7.lan', port: 8080 }, status: bSeriesStatus({ playing: true }) },
      { device: { host: '192.168.1.70', port: 80 }, status: helixStatus({ zone: null }) },
    ]
    await ui.push(snapshot({ phase: 'choosing', candidates }))
    await page.getByRole('heading', { name: 'Which Viroziv?' }).waitFor()
    await page.getByText('3 answered on your network.').waitFor()
    const rows = page.getByRole('listitem')
    assert.deepEqual(await rows.allInnerTexts().then((t) => t.map((x) => x.replace(/\s+/g, ' ').trim())), [
      'Living Room Helix So What 192.168.1.50',
      'Viroziv Viroziv B-series Playing unit-7.lan:8080',
      'Helix Helix Idle 192.168.1.70',
    ])
    await gone(page)
    await ui.shots('connection', 'choosing')
    await page.getByRole('button', { name: /unit-7\.lan:8080/ }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_connect'))
    assert.deepEqual(await ui.args('helix_connect'), [{ address: 'unit-7.lan:8080' }])
    await ui.close()
  })

  it('gives the hint of a failed search, a countdown, and a search again', async () => {
    const ui = await open({ snapshot: snapshot({ phase: 'notFound' }), clock: true })
    const { page } = ui
    await page.getByRole('heading', { name: 'No Viroziv found' }).waitFor()
    await page.getByText('Is the Viroziv switched on?').waitFor()
    await page.getByText('Is this computer on the same network as it?').waitFor()
    const now = await page.evaluate(() => Date.now())
    await ui.push(snapshot({ phase: 'notFound', hint: 'offline', retryAt: now + 7200 }))
    await page.getByText('This computer is not connected to a network.').waitFor()
    await page.getByText('Trying again in 8 s').waitFor()
    await ui.push(snapshot({ phase: 'notFound', hint: 'localNetworkDenied', retryAt: now - 5000 }))
    await page.getByText('Trying again in 0 s').waitFor()
    const denied = page.getByText(/appears to be blocking Dorvane/)
    assert.equal(
      (await denied.innerText()).replace(/\s+/g, ' ').trim(),
      "This computer appears to be blocking Dorvane from your network. Check your firewall's settings and allow Dorvane.",
    )
    assert.equal(await page.locator('strong').innerText(), "your firewall's settings")
    // The opening's timers run on page time, which the paused clock holds.
    await page.clock.runFor(3000)
    await gone(page)
    await ui.shots('connection', 'not-found-denied')
    await page.getByRole('button', { name: 'Search again' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_rescan'))
    await ui.close()
  })

  it('connects by address, keeping a refused text with the core\'s message', async () => {
    const ui = await open({
      snapshot: snapshot({ phase: 'notFound' }),
      replies: {
        helix_connect: (args, kit) =>
          args.address === 'nonsense' ? kit.reject({ code: 'invalid', message: "enter the Helix's address, for example 192.168.1.50" }) : null,
      },
    })
    const { page } = ui
    const field = page.getByRole('textbox', { name: "The Viroziv's address" })
    const connect = page.getByRole('button', { name: 'Connect' })
    assert.equal(await field.getAttribute('placeholder'), '192.168.1.50')
    assert.equal(await connect.isDisabled(), true)
    await field.fill('   ')
    assert.equal(await connect.isDisabled(), true)
    await field.fill('nonsense')
    await field.press('Enter')
    await page.getByRole('alert').filter({ hasText: "enter the Helix's address, for example 192.168.1.50" }).waitFor()
    assert.equal(await field.inputValue(), 'nonsense')
    await field.fill(' 10.0.0.9:8080')
    await connect.click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'helix_connect').length === 2)
    assert.deepEqual(await ui.args('helix_connect'), [{ address: 'nonsense' }, { address: ' 10.0.0.9:8080' }])
    await until(page, () => document.querySelector('input[aria-label="The Viroziv\'s address"]').value === '')
    assert.equal(await page.getByRole('alert').filter({ hasText: 'enter' }).count(), 0)
    await ui.close()
  })

  it('reads "Trying…" while a try runs', async () => {
    const ui = await open({ snapshot: snapshot({ phase: 'notFound' }), replies: { helix_connect: reply.never() } })
    const { page } = ui
    await page.getByRole('textbox', { name: "The Viroziv's address" }).fill('10.0.0.9')
    await page.getByRole('button', { name: 'Connect' }).click()
    const trying = page.getByRole('button', { name: 'Trying…' })
    await trying.waitFor()
    assert.equal(await trying.isDisabled(), true)
    await ui.close()
  })
})

describe('frame', () => {
  it('lays out the player with its tabs, and dims it while the unit is lost', async () => {
    const ui = await open({ snapshot: helixCdCard() })
    const { page } = ui
    const tabs = page.getByRole('tablist', { name: 'Library' }).getByRole('tab')
    await tabs.first().waitFor()
    assert.deepEqual(await tabs.allInnerTexts().then((t) => t.map((x) => x.trim())), ['CD', 'SD Card', 'Radio', 'History', 'Settings'])
    assert.equal(await page.getByRole('tab', { name: 'CD' }).getAttribute('aria-selected'), 'true')
    await page.getByTitle('Switch device').waitFor()
    await page.getByRole('button', { name: 'Visualiser' }).waitFor()
    await gone(page)
    await ui.shots('frame', 'helix')

    await ui.push(snapshot({ phase: 'reconnecting', device: { host: '192.168.1.50', port: 80 }, status: helixStatus() }))
    await page.getByText('Lost touch with the Helix. Looking for it again…', { exact: true }).first().waitFor()
    await until(page, () => getComputedStyle(document.querySelector('.player')).pointerEvents === 'none')
    await gone(page)
    await ui.shots('frame', 'lost')
    await ui.push(snapshot())
    await page.getByRole('heading', { name: 'Looking for your Viroziv' }).waitFor()
    await until(page, () => !document.querySelector('[role="tablist"]'))
    await ui.close()
  })

  it('moves through the tabs with the arrow keys and swaps a family\'s tabs', async () => {
    const ui = await open({ snapshot: connected(helixStatus({ sdMounted: true })) })
    const { page } = ui
    await gone(page)
    // A card and no disc opens on the card.
    const sd = page.getByRole('tab', { name: 'SD Card' })
    await until(page, () => document.querySelector('#tab-sd')?.getAttribute('aria-selected') === 'true')
    await sd.focus()
    await page.keyboard.press('ArrowRight')
    assert.equal(await page.getByRole('tab', { name: 'Radio' }).getAttribute('aria-selected'), 'true')
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'tab-radio')
    await page.keyboard.press('ArrowLeft')
    await page.keyboard.press('ArrowLeft')
    assert.equal(await page.getByRole('tab', { name: 'CD' }).getAttribute('aria-selected'), 'true')
    await page.keyboard.press('ArrowLeft')
    assert.equal(await page.getByRole('tab', { name: 'Settings' }).getAttribute('aria-selected'), 'true')
    await page.getByRole('tab', { name: 'SD Card' }).click()

    await ui.push(connected(bSeriesStatus()))
    await until(page, () => document.querySelector('#tab-library')?.getAttribute('aria-selected') === 'true')
    // The selected pill's background has followed it.
    await until(page, () => {
      const on = document.querySelector('#tab-library')
      const slider = document.querySelector('.slider')
      return Math.abs(slider.getBoundingClientRect().left - on.getBoundingClientRect().left) < 1
    })
    const names = await page.getByRole('tab').allInnerTexts()
    assert.deepEqual(names.map((x) => x.trim()), ['Library', 'Playlists', 'CD', 'USB', 'Radio', 'History', 'Settings'])
    await gone(page)
    await ui.shots('frame', 'b-series')
    await ui.close()
  })

  it('fits every tab pill and the filter in the row at every two-column width', async () => {
    for (const status of [helixStatus({ radio: true, cdReady: true }), bSeriesStatus({ radio: true })]) {
      const ui = await open({ snapshot: connected(status), viewport: { width: 768, height: 740 }, replies: { viroziv_cd_matches: [], viroziv_disc_lookup: [] } })
      const { page } = ui
      await gone(page)
      const names = await page.getByRole('tab').allInnerTexts()
      for (const width of [768, 900, 980, 1100, 1280]) {
        await page.setViewportSize({ width, height: 740 })
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))))
        await page.getByRole('tab', { name: 'CD' }).click()
        // Each pill whole and on top at its centre, the filter (box or button) beside the
        // last one, and nothing in the row to scroll.
        const row = await page.evaluate(() => {
          const strip = document.querySelector('[role="tablist"]')
          const tabs = [...strip.querySelectorAll('[role="tab"]')]
          const filter = strip.parentElement.querySelector('label, .opener').getBoundingClientRect()
          const hit = (el) => {
            const b = el.getBoundingClientRect()
            return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)?.closest('[role="tab"]') === el
          }
          return {
            onTop: tabs.every(hit),
            clear: Math.max(...tabs.map((t) => t.getBoundingClientRect().right)) <= filter.left,
            inside: filter.right <= strip.parentElement.getBoundingClientRect().right,
            scrolls: strip.scrollWidth > strip.clientWidth || strip.parentElement.scrollWidth > strip.parentElement.clientWidth,
          }
        })
        assert.deepEqual(row, { onTop: true, clear: true, inside: true, scrolls: false }, `${status.family} at ${width} px`)
        for (const name of names) {
          const box = await page.getByRole('tab', { name, exact: true }).boundingBox()
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2)
          await until(page, (n) => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.trim() === n, name, { what: `${name} at ${width} px` })
        }
      }
      // Wide enough, the box shows in full.
      await page.getByRole('tab', { name: 'CD' }).click()
      assert.equal(await page.getByRole('textbox', { name: 'Filter tracks' }).isVisible(), true)
      await ui.close()
    }
  })

  it('opens the filter over the row from its button where the box would not fit', async () => {
    const ui = await open({ snapshot: helixCdCard(), viewport: { width: 768, height: 740 }, replies: { helix_tracks: ['So What', 'Blue in Green'] } })
    const { page } = ui
    await gone(page)
    const opener = page.getByRole('button', { name: 'Filter tracks' })
    assert.equal(await opener.getAttribute('title'), 'Filter tracks')
    await opener.click()
    const field = page.getByRole('textbox', { name: 'Filter tracks' })
    await until(page, () => document.activeElement?.getAttribute('aria-label') === 'Filter tracks')
    assert.equal(await field.getAttribute('placeholder'), 'Filter tracks')
    await page.keyboard.type('blue')
    await until(page, () => document.querySelectorAll('[role="tabpanel"] li').length === 1, undefined, { what: 'the filtered track' })
    await gone(page)
    await page.waitForTimeout(200)
    await page.screenshot({ path: `${shotsDir}/frame-filter-over-row-dark-768.png` })
    // Leaving it gives the pills back; the button tells it still filters.
    await page.getByRole('tab', { name: 'SD Card' }).focus()
    await until(page, () => !document.querySelector('input[aria-label="Filter tracks"]'))
    await page.getByRole('tab', { name: 'CD' }).click()
    assert.equal(await opener.getAttribute('title'), 'Filter tracks: “blue”')
    await opener.click()
    assert.equal(await field.inputValue(), 'blue')
    // Escape clears it, a second Escape closes it and the focus is on the button again.
    await page.keyboard.press('Escape')
    assert.equal(await field.inputValue(), '')
    await page.keyboard.press('Escape')
    await until(page, () => document.activeElement?.getAttribute('aria-label') === 'Filter tracks' && document.activeElement.tagName === 'BUTTON')
    // Find opens it too, from another tab.
    await page.getByRole('tab', { name: 'History' }).click()
    await page.keyboard.press('Control+f')
    await until(page, () => document.activeElement?.tagName === 'INPUT' && document.activeElement.getAttribute('aria-label') === 'Filter tracks')
    await ui.close()
  })

  it('keeps the shortcuts out of fields, all but find', async () => {
    const ui = await open({ snapshot: connected(helixStatus({ volume: 98 })), replies: { helix_press: null, helix_set_volume: null } })
    const { page } = ui
    await gone(page)
    await page.getByRole('tab', { name: 'History' }).click()
    await page.locator('body').press(' ')
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_press'))
    assert.deepEqual(await ui.args('helix_press'), [{ key: 'play' }])

    // Find from History goes to the CD tab and its filter.
    await page.keyboard.press('Control+f')
    const filter = page.getByRole('textbox', { name: 'Filter tracks' })
    await until(page, () => document.activeElement?.getAttribute('aria-label') === 'Filter tracks')
    await page.keyboard.type('a b')
    assert.equal(await filter.inputValue(), 'a b')
    await page.keyboard.press('Control+ArrowRight')
    await page.keyboard.press('v')
    assert.equal(await filter.inputValue(), 'a bv')
    await page.keyboard.press('Escape')
    assert.equal(await filter.inputValue(), '')

    // Space on a focused button only activates it.
    await page.getByRole('tab', { name: 'Settings' }).focus()
    await page.keyboard.press(' ')
    await page.getByRole('tab', { name: 'CD' }).focus()
    await page.keyboard.press('Meta+ArrowUp')
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_set_volume'), undefined, { what: 'the volume' })
    assert.deepEqual(await ui.args('helix_set_volume'), [{ volume: 100 }])
    await page.locator('body').click({ position: { x: 500, y: 700 } })
    await page.keyboard.press('Control+ArrowLeft')
    await page.keyboard.press('Meta+ArrowRight')
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'helix_press').length === 3)
    assert.deepEqual(await ui.args('helix_press'), [{ key: 'play' }, { key: 'back' }, { key: 'next' }])
    await page.keyboard.press('v')
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    await page.keyboard.press('Escape')
    await until(page, () => !document.querySelector('[role="dialog"]'))
    // Opened from its button, it gives the focus back to the button.
    await page.getByRole('button', { name: 'Visualiser' }).focus()
    await page.keyboard.press('Enter')
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    await page.keyboard.press('Escape')
    await until(page, () => document.activeElement?.getAttribute('aria-label') === 'Visualiser')
    await ui.close()
  })

  it('picks a zone from its list, and only another zone', async () => {
    const ui = await open({ snapshot: connected(), replies: { helix_pick_zone: null } })
    const { page } = ui
    await gone(page)
    const pill = page.getByRole('button', { name: 'Living Room' })
    await pill.click()
    const list = page.getByRole('listbox', { name: 'Zone' })
    await list.waitFor()
    await gone(page)
    await page.waitForTimeout(250)
    await ui.shots('frame', 'zones')
    await page.getByRole('option', { name: 'Living Room' }).click()
    await until(page, () => !document.querySelector('[role="listbox"]'))
    await pill.click()
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('Enter')
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_pick_zone'))
    assert.deepEqual(await ui.args('helix_pick_zone'), [{ zone: 'Kitchen' }])
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-haspopup')), 'listbox')
    await ui.close()
  })

  it('offers a rescan and the address form from the device menu', async () => {
    const ui = await open({ snapshot: connected(undefined, { device: { host: 'unit-7.lan', port: 8080 } }), replies: { helix_rescan: null } })
    const { page } = ui
    await gone(page)
    await page.getByTitle('Switch device').click()
    await page.getByText('Connected to a Helix at unit-7.lan:8080').waitFor()
    await gone(page)
    await page.waitForTimeout(250)
    await ui.shots('frame', 'device-menu')
    // The shots' narrow window hid the button, and its menu with it.
    await until(page, () => !document.querySelector('[role="menu"]'))
    await page.getByTitle('Switch device').click()
    await page.getByRole('menuitem').first().waitFor()
    await page.keyboard.press('Escape')
    await until(page, () => !document.querySelector('[role="menu"]'))
    assert.equal(await page.evaluate(() => document.activeElement?.title), 'Switch device')
    await page.getByTitle('Switch device').click()
    await page.getByRole('menuitem', { name: /Switch device…/ }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_rescan'))
    await page.getByTitle('Switch device').click()
    await page.getByRole('menuitem', { name: 'Connect by address…' }).click()
    await until(page, () => document.activeElement?.getAttribute('aria-label') === "The Viroziv's address")
    assert.equal(await page.getByRole('tab', { name: 'Settings' }).getAttribute('aria-selected'), 'true')
    await ui.close()
  })

  it('switches columns from the bottom bar on a narrow window', async () => {
    const ui = await open({ snapshot: helixCdCard(), viewport: { width: 700, height: 740 } })
    const { page } = ui
    await gone(page)
    const bar = page.getByRole('navigation', { name: 'Sections' })
    await bar.waitFor()
    assert.deepEqual((await bar.getByRole('button').allInnerTexts()).map((x) => x.trim()), ['Playing', 'CD', 'SD Card', 'Radio', 'History', 'Settings'])
    await page.getByRole('region', { name: 'Now playing' }).waitFor()
    await bar.getByRole('button', { name: 'History' }).click()
    await page.getByRole('tabpanel', { name: 'History' }).waitFor()
    assert.equal(await page.getByRole('region', { name: 'Now playing' }).count(), 0)
    await bar.getByRole('button', { name: 'Playing' }).click()
    await page.getByRole('region', { name: 'Now playing' }).waitFor()
    // Find from the player brings the library column and its filter.
    await page.keyboard.press('Control+f')
    await until(page, () => document.activeElement?.getAttribute('aria-label') === 'Filter tracks')
    await ui.close()
  })

  it('brings the visualiser in after a minute without input, only while the page is visible', async () => {
    const ui = await open({
      snapshot: connected(helixStatus({ playing: true, track: 'So What' })),
      clock: true,
      beforeLoad: (page) =>
        page.addInitScript(() => {
          let state = 'hidden'
          Object.defineProperty(document, 'visibilityState', { get: () => state, configurable: true })
          window.__setVisible = (on) => {
            state = on ? 'visible' : 'hidden'
            document.dispatchEvent(new Event('visibilitychange'))
          }
        }),
    })
    const { page } = ui
    await page.clock.runFor(2000)
    await gone(page)
    const stage = () => page.evaluate(() => !!document.querySelector('[role="dialog"][aria-label="Visualiser"]'))
    await page.clock.runFor(61000)
    assert.equal(await stage(), false)
    await page.evaluate(() => window.__setVisible(true))
    await page.clock.runFor(50000)
    assert.equal(await stage(), false)
    await page.clock.runFor(10000)
    await until(page, () => !!document.querySelector('[role="dialog"][aria-label="Visualiser"]'))
    await ui.close()
  })

  it('gives each notice tone its live region and dismisses it on a click', async () => {
    const ui = await open({
      snapshot: connected(),
      replies: { helix_press: reply.reject({ code: 'timeout', message: 'The Viroziv took too long to answer.' }) },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Play' }).click()
    const notice = page.getByRole('alert').getByRole('button', { name: 'The Viroziv took too long to answer.' })
    await notice.waitFor()
    assert.equal(await notice.getAttribute('title'), 'Click to dismiss')
    await gone(page)
    await ui.shots('frame', 'notice')
    await notice.click()
    await until(page, () => !document.querySelector('[title="Click to dismiss"]'))
    await ui.close()
  })
})

describe('notice line', () => {
  // The element a click at the notice's centre reaches.
  const onTop = (page) =>
    page.evaluate(() => {
      const notice = document.querySelector('[title="Click to dismiss"]')
      const box = notice.getBoundingClientRect()
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest('[title="Click to dismiss"]') === notice
    })

  it('shows above the opening screen', async () => {
    // A refusal at start: the settings a Helix is asked for as it connects.
    const refused = reply.reject({ code: 'unit', message: 'The Helix refused its settings.' })
    const ui = await open({ snapshot: connected(), replies: { helix_settings: refused }, reducedMotion: 'no-preference', clock: true })
    const { page } = ui
    await page.getByRole('alert').getByRole('button', { name: 'The Helix refused its settings.' }).waitFor()
    await page.clock.runFor(400)
    assert.equal(await page.locator('.opening').count(), 1)
    assert.equal(await onTop(page), true)
    await page.screenshot({ path: `${shotsDir}/notice-over-opening.png` })
    await ui.close()
  })

  it('shows above the full-window visualiser', async () => {
    const ui = await open({
      snapshot: connected(helixStatus({ playing: true, track: 'So What' })),
      replies: { helix_press: reply.reject({ code: 'timeout', message: 'The Viroziv took too long to answer.' }) },
    })
    const { page } = ui
    await gone(page)
    await page.keyboard.press('v')
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    await page.keyboard.press(' ')
    await page.getByRole('alert').getByRole('button', { name: 'The Viroziv took too long to answer.' }).waitFor()
    await page.waitForTimeout(300)
    assert.equal(await onTop(page), true)
    await page.screenshot({ path: `${shotsDir}/notice-over-visualiser.png` })
    await page.locator('[title="Click to dismiss"]').click()
    await until(page, () => !document.querySelector('[title="Click to dismiss"]'))
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    await ui.close()
  })
})

describe('update banner', () => {
  const offer = { version: '1.1.0', notes: 'Fixes.' }
  it('offers the install, and "Later" hides it', async () => {
    const ui = await open({
      snapshot: connected(),
      replies: {
        app_updates_enabled: true,
        app_update_stalled: null,
        app_check_update: offer,
        app_install_update: reply.reject('The download was cut short.'),
      },
    })
    const { page } = ui
    await page.getByText('Dorvane 1.1.0 is available.').waitFor()
    await gone(page)
    await ui.shots('frame', 'update')
    await page.getByRole('button', { name: 'Install and restart' }).click()
    await page.getByText('The download was cut short.').waitFor()
    await page.getByRole('button', { name: 'Later' }).click()
    await until(page, () => !document.body.innerText.includes('is available.'))
    await ui.close()
  })

  it('shows a stalled update with "Try again" and "Download"', async () => {
    const ui = await open({
      snapshot: connected(),
      replies: { app_updates_enabled: true, app_update_stalled: '1.1.0', app_check_update: offer, app_install_update: reply.never() },
    })
    const { page } = ui
    await page.getByText("It didn't install last time. Try again, or download it from the website.").waitFor()
    await page.getByRole('link', { name: 'Download' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'open_url'))
    assert.deepEqual(await ui.args('open_url'), [{ url: 'https://dorvane.app/download/' }])
    await page.getByRole('button', { name: 'Try again' }).click()
    await page.getByText('Installing Dorvane 1.1.0…').waitFor()
    assert.equal(await page.getByRole('button', { name: 'Later' }).count(), 0)
    await ui.close()
  })

  it('never shows without an update feed', async () => {
    const ui = await open({ snapshot: connected(), replies: { app_updates_enabled: false, app_update_stalled: null } })
    await ui.page.waitForTimeout(300)
    assert.equal((await ui.names()).includes('app_check_update'), false)
    await ui.close()
  })
})

describe('opening', () => {
  it('is skipped by the first key, and a second key does nothing more', async () => {
    const ui = await open({ snapshot: snapshot(), reducedMotion: 'no-preference', clock: true })
    const { page } = ui
    const overlay = page.locator('.opening')
    await overlay.waitFor()
    assert.equal(await overlay.getAttribute('aria-hidden'), 'true')
    await page.keyboard.press('a')
    await page.clock.runFor(200)
    await page.keyboard.press('b')
    // The skipped exit runs on the compositor's clock (550 ms of sweep and
    // 1100 ms of flight at most); page time moves on slower than that, never
    // as far as the opening's own exit at 3.3 s, so an opening that goes went
    // by the key.
    for (let t = 200; t < 3000 && (await overlay.count()) > 0; t += 5) {
      await page.clock.runFor(5)
      await new Promise((r) => setTimeout(r, 20))
    }
    assert.equal(await overlay.count(), 0, 'the key did not skip the opening')
    await page.clock.resume()
    await page.getByRole('heading', { name: 'Looking for your Viroziv' }).waitFor()
    assert.equal(await page.locator('[data-landing="logo"]').evaluate((el) => getComputedStyle(el).opacity), '1')
    // Once per page: later states never bring it back.
    await ui.push(snapshot({ phase: 'notFound' }))
    await ui.push(snapshot())
    await page.waitForTimeout(300)
    assert.equal(await overlay.count(), 0)
    await ui.close()
  })

  it('gives way within 600 ms with reduced motion', async () => {
    const ui = await open({ snapshot: snapshot({ phase: 'notFound' }), replies: { helix_rescan: null }, clock: true })
    const { page } = ui
    // Page time stands still while the page loads and moves only as the test
    // runs it; the fade itself runs on the compositor's clock, so it counts by
    // the timing it declares.
    const fading = () =>
      page.evaluate(() => {
        const animations = document.querySelector('.opening')?.getAnimations() ?? []
        if (!animations.length) return null
        const left = Math.max(...animations.map((a) => a.effect.getComputedTiming().endTime - (a.currentTime ?? 0)))
        return { at: performance.now(), left }
      })
    let fade = null
    for (let t = 0; t < 600 && !fade; t += 10) {
      await page.clock.runFor(10)
      fade = await fading()
    }
    assert.ok(fade, 'the opening had not begun to give way after 600 ms')
    assert.ok(fade.at + fade.left <= 600, `gone at ${fade.at} + ${fade.left} ms after the page began`)
    await until(page, () => !document.querySelector('.opening'), undefined, { timeout: 20000 })
    await page.getByRole('heading', { name: 'No Viroziv found' }).waitFor()
    await ui.close()
  })

  it('keeps searching while it plays, at most one search a second', async () => {
    // As the core does, a new search is published at once.
    const rescan = () => {
      window.__fake.emit('helix:state', { phase: 'searching', device: null, status: null, candidates: [], scan: null, hint: null, retryAt: null })
      return null
    }
    const ui = await open({ snapshot: snapshot({ phase: 'notFound' }), reducedMotion: 'no-preference', replies: { helix_rescan: rescan }, clock: true })
    const { page } = ui
    // On page time, which the paused clock holds: the gap is the page's own.
    const searches = async () => (await ui.calls('helix_rescan')).map((c) => c.at)
    for (let t = 0; t < 6000 && (await searches()).length === 0; t += 100) await page.clock.runFor(100)
    const [first] = await searches()
    assert.ok(first !== undefined, 'no search while the opening plays')
    await ui.push(snapshot({ phase: 'notFound' }))
    await page.clock.runFor(200)
    await ui.push(snapshot({ phase: 'notFound' }))
    const now = await page.evaluate(() => performance.now())
    await page.clock.runFor(first + 1000 - 1 - now)
    assert.equal((await searches()).length, 1, 'a second search inside the second')
    await page.clock.runFor(1)
    const at = await searches()
    assert.equal(at.length, 2, 'no second search once the second was out')
    assert.ok(at[1] - at[0] >= 1000, `searches ${at[1] - at[0]} ms apart`)
    // The heading it left fades on the compositor's clock and is let go on
    // page time, so both move on until it has gone.
    for (let t = 0; t < 5000 && (await page.locator('h1').count()) > 1; t += 20) {
      await page.clock.runFor(20)
      await new Promise((r) => setTimeout(r, 20))
    }
    assert.equal(await page.getByRole('heading', { level: 1 }).innerText(), 'Looking for your Viroziv')
    await ui.close()
  })

  it('keeps the record over the rings when the window is resized', async () => {
    const ui = await open({ snapshot: snapshot(), reducedMotion: 'no-preference' })
    const { page } = ui
    const offset = () =>
      page.evaluate(() => {
        const c = (el) => {
          const b = el.getBoundingClientRect()
          return [b.left + b.width / 2, b.top + b.height / 2]
        }
        const [rx, ry] = c(document.querySelector('.record-fly'))
        const [sx, sy] = c(document.querySelector('[data-landing="logo"]'))
        return Math.hypot(rx - sx, ry - sy)
      })
    // The record settles on the rings, and again after the resize, on the
    // page's own frames; a slow machine only takes longer.
    const settled = async () => {
      for (let i = 0; i < 100 && !((await offset()) < 2); i++) await page.waitForTimeout(50)
    }
    await page.waitForTimeout(700)
    await settled()
    assert.ok((await offset()) < 2, `off by ${await offset()} px`)
    await page.setViewportSize({ width: 700, height: 560 })
    await page.waitForTimeout(200)
    await settled()
    assert.ok((await offset()) < 2, `off by ${await offset()} px`)
    await ui.close()
  })

  it('fades its rings from the inside out, and opens the iris on the record', async () => {
    const ui = await open({ snapshot: snapshot(), reducedMotion: 'no-preference', clock: true })
    const { page } = ui
    await page.locator('.opening').waitFor()
    await page.clock.runFor(3300)
    // Each field ring's fade, by its place in the field (rings 0 to 25).
    const fades = await page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => !(a instanceof CSSAnimation) && a.effect?.target?.classList?.contains('field-ring'))
        .map((a) => [Number(a.effect.target.dataset.ring), a.effect.getTiming().delay, a.effect.getTiming().duration])
        .sort((a, b) => a[0] - b[0]),
    )
    assert.deepEqual(fades, Array.from({ length: 26 }, (_, i) => [i, (400 * i) / 26, 600]))
    await page.clock.runFor(1700 + 800)
    const aim = await page.evaluate(() => {
      const ground = document.querySelector('.opening .ground')
      const record = document.querySelector('.record-fly').getBoundingClientRect()
      const logo = document.querySelector('[data-landing="logo"]').getBoundingClientRect()
      const style = getComputedStyle(ground)
      return {
        iris: [parseFloat(style.getPropertyValue('--iris-x')), parseFloat(style.getPropertyValue('--iris-y'))],
        record: [record.left + record.width / 2, record.top + record.height / 2],
        logo: [logo.left + logo.width / 2, logo.top + logo.height / 2],
        mid: [innerWidth / 2, innerHeight / 2],
      }
    })
    const near = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]) < 2
    assert.ok(near(aim.iris, aim.record) && near(aim.record, aim.logo), JSON.stringify(aim))
    // The connection screen's rings are not at the window's centre, so this says something.
    assert.ok(!near(aim.iris, aim.mid), JSON.stringify(aim))
    await ui.close()
  })

  it('fades away where it is when a unit answers first, and the player shows', async () => {
    const ui = await open({ snapshot: connected(), reducedMotion: 'no-preference' })
    const { page } = ui
    // No spot to land on: the record fades out in place, some 6 s in (later
    // on a slow machine), and only then does the opening go.
    const fading = () => {
      const record = document.querySelector('.record-fly')
      return record ? Number(getComputedStyle(record).opacity) < 1 : 'gone'
    }
    await until(page, fading, undefined, { timeout: 20000, what: 'the record to fade' })
    assert.equal(await page.evaluate(fading), true, 'the record went before it faded')
    await gone(page)
    await page.getByRole('tablist', { name: 'Library' }).waitFor()
    await ui.close()
  })

  it('shows "offline" at once, with no forced search', async () => {
    const ui = await open({ snapshot: snapshot({ phase: 'notFound', hint: 'offline' }), reducedMotion: 'no-preference', replies: { helix_rescan: null } })
    const { page } = ui
    await page.getByRole('heading', { name: 'No Viroziv found' }).waitFor()
    await page.waitForTimeout(1500)
    assert.equal((await ui.names()).includes('helix_rescan'), false)
    await ui.close()
  })
})

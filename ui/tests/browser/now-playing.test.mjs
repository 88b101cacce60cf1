// Now playing in the browser: the player's column on the component page, with
// the real store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, helixStatus, pngBytes, radioItem, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const quiet = { helix_settings: [], helix_files: [], helix_history: [], helix_tracks: [] }

function open(snapshot, { replies = {}, ...rest } = {}) {
  return harness.openPage({ snapshot, replies: { ...quiet, ...replies }, path: '/?scene=player', ...rest })
}

async function texts(page) {
  const column = page.getByRole('region', { name: 'Now playing' })
  const text = async (loc) => ((await loc.count()) ? (await loc.textContent()).trim() : null)
  return {
    heading: await text(column.getByRole('heading')),
    subtitle: await text(column.getByTestId('subtitle')),
    album: await text(column.getByTestId('album')),
  }
}

// Sets a range input as a drag and release would.
function slide(locator, value) {
  return locator.evaluate((el, v) => {
    el.value = String(v)
    el.dispatchEvent(new Event('input', { bubbles: true }))
    el.dispatchEvent(new Event('change', { bubbles: true }))
  }, value)
}

describe('now playing', () => {
  it('shows each source with its titles', async () => {
    const cases = [
      {
        state: 'helix-cd',
        status: helixStatus({ cdReady: true, playing: true, source: 'CD', track: 'So What', artist: 'Miles Davis', album: 'Kind of Blue' }),
        want: { heading: 'So What', subtitle: 'Miles Davis', album: 'Kind of Blue' },
      },
      {
        state: 'helix-radio-same',
        status: helixStatus({ playing: true, source: 'Radio', station: 'Jazz FM', track: 'Jazz FM' }),
        want: { heading: 'Jazz FM', subtitle: 'Internet radio', album: null },
      },
      {
        state: 'helix-radio-song',
        status: helixStatus({ playing: true, source: 'Radio', station: 'Jazz FM', track: 'Take Five' }),
        want: { heading: 'Take Five', subtitle: 'Jazz FM', album: null },
      },
      {
        state: 'helix-sd-idle',
        status: helixStatus({ sdMounted: true }),
        want: { heading: 'Nothing playing', subtitle: 'Pick something from the SD card.', album: null },
      },
      {
        state: 'helix-empty',
        status: helixStatus(),
        want: { heading: 'Nothing playing', subtitle: 'Insert a disc or an SD card.', album: null },
      },
      {
        state: 'bseries-disc',
        status: bSeriesStatus({ cdReady: true }),
        want: { heading: 'Nothing playing', subtitle: 'Disc ready. Play it from the CD tab.', album: null },
      },
      {
        state: 'bseries-library',
        status: bSeriesStatus({ playing: true, source: 'Library', track: 'Blue in Green', artist: 'Miles Davis', album: 'Kind of Blue', position: 61, length: 337, seekable: true }),
        want: { heading: 'Blue in Green', subtitle: 'Miles Davis', album: 'Kind of Blue' },
      },
    ]
    for (const { state, status, want } of cases) {
      const ui = await open(connected(status))
      assert.deepEqual(await texts(ui.page), want, state)
      if (state === 'helix-radio-song' || state === 'bseries-library' || state === 'helix-empty') await ui.shots('now-playing', state)
      await ui.close()
    }
  })

  it('sends the transport keys and the volume, and keeps skipping off on radio', async () => {
    const ui = await open(connected(helixStatus({ cdReady: true, playing: true, track: 'One', volume: 30 })), {
      replies: { helix_press: null, helix_set_volume: null },
    })
    const { page } = ui
    for (const name of ['Stop', 'Eject', 'Back', 'Next']) await page.getByRole('button', { name, exact: true }).click()
    assert.deepEqual(await ui.args('helix_press'), [{ key: 'play' }, { key: 'eject' }, { key: 'back' }, { key: 'next' }])
    await slide(page.getByRole('slider', { name: 'Volume' }), 64)
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_set_volume'), undefined, { what: 'the volume call' })
    assert.deepEqual(await ui.args('helix_set_volume'), [{ volume: 64 }])

    await ui.push(connected(helixStatus({ playing: true, source: 'Radio', station: 'Jazz FM', track: 'Jazz FM' })))
    for (const name of ['Back', 'Next']) {
      const button = page.getByRole('button', { name, exact: true })
      assert.equal(await button.isDisabled(), true, name)
      assert.equal(await button.getAttribute('title'), 'Not available on radio')
    }
    await ui.close()
  })

  it('seeks a B-series track and holds a stale position off', async () => {
    const status = bSeriesStatus({ playing: false, source: 'Library', track: 'Long One', position: 20, length: 200, seekable: true })
    const ui = await open(connected(status), { replies: { viroziv_seek: null } })
    const { page } = ui
    const slider = page.getByRole('slider', { name: 'Position in the track' })
    assert.equal(await slider.getAttribute('aria-valuetext'), '0:20 of 3:20')
    await slide(slider, 500)
    assert.deepEqual(await ui.args('viroziv_seek'), [{ fraction: 0.5 }])
    assert.equal(await slider.getAttribute('aria-valuetext'), '1:40 of 3:20')
    // The unit still says 20 s: within the hold the slider stays.
    await ui.push(connected({ ...status, position: 21 }))
    await page.waitForTimeout(100)
    assert.equal(await slider.getAttribute('aria-valuetext'), '1:40 of 3:20')
    await ui.close()
  })

  it('shows the time as the unit allows: not seekable, count-down, hours', async () => {
    const ui = await open(connected(helixStatus({ playing: false, cdReady: true, track: 'Suite', position: 3725, length: 4000, seekable: false })))
    const { page } = ui
    const slider = page.getByRole('slider', { name: 'How far into the track' })
    assert.equal(await slider.isDisabled(), true)
    assert.equal(await slider.getAttribute('title'), "Moving through a track works on the Viroziv's own speakers")
    assert.equal(await slider.getAttribute('aria-valuetext'), '1:02:05 of 1:06:40')
    await ui.push(connected(helixStatus({ playing: false, cdReady: true, track: 'Other', remaining: 59.9 })))
    const left = page.getByRole('timer', { name: 'Time left in the track' })
    assert.equal((await left.textContent()).trim(), '0:59 left')
    await ui.close()
  })

  it('switches random play, and leaves an empty slot where there is none', async () => {
    const ui = await open(connected(bSeriesStatus({ playing: true, track: 'A', shuffle: false })), {
      replies: { viroziv_set_shuffle: null },
    })
    const { page } = ui
    const random = page.getByRole('switch', { name: 'Random play' })
    assert.equal(await random.getAttribute('aria-checked'), 'false')
    assert.equal(await random.getAttribute('title'), 'Random play is off')
    await random.click()
    assert.deepEqual(await ui.args('viroziv_set_shuffle'), [{ on: true }])
    await ui.push(connected(bSeriesStatus({ playing: true, track: 'A', shuffle: true })))
    await until(page, () => document.querySelector('[role="switch"]')?.getAttribute('aria-checked') === 'true')
    assert.equal(await random.getAttribute('title'), 'Random play is on')

    await ui.push(connected(helixStatus({ playing: true, cdReady: true, track: 'A' })))
    await until(page, () => !document.querySelector('[role="switch"]'))
    // The play button stays in the middle of the column.
    const centre = await page.evaluate(() => {
      const mid = (el) => {
        const r = el.getBoundingClientRect()
        return r.left + r.width / 2
      }
      const column = document.querySelector('[aria-label="Now playing"]')
      return { play: mid(document.querySelector('[aria-label="Stop"]')), column: mid(column) }
    })
    assert.ok(Math.abs(centre.play - centre.column) < 1, JSON.stringify(centre))
    await ui.close()
  })

  it('adds the playing station to the favourites and shows it as one', async () => {
    const onAir = helixStatus({ playing: true, source: 'Radio', station: 'Jazz FM', track: 'Jazz FM' })
    const ui = await open(connected(onAir), {
      replies: { helix_radio_search: [radioItem('Jazz FM Extra'), radioItem('Jazz FM')], helix_radio_act: null },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Add to favourites' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_radio_act'))
    assert.deepEqual(await ui.args('helix_radio_search'), [{ text: 'Jazz FM' }])
    assert.deepEqual(await ui.args('helix_radio_act'), [{ act: 'addResult', index: 1 }])
    await ui.push(connected({ ...onAir, favourites: [radioItem('Jazz FM')] }))
    const heart = page.getByRole('button', { name: 'Remove from favourites' })
    await heart.waitFor()
    assert.equal(await heart.getAttribute('aria-pressed'), 'true')
    await until(page, () => !document.querySelector('[aria-label="Remove from favourites"]').disabled)
    await heart.click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'helix_radio_act').length === 2)
    assert.deepEqual((await ui.args('helix_radio_act'))[1], { act: 'deleteFavourite', index: 0 })
    await ui.shots('now-playing', 'helix-radio-favourite')
    await ui.close()
  })

  it('animates nothing for a snapshot that changes nothing, and cross-fades a new cover', async () => {
    const status = bSeriesStatus({ playing: true, track: 'A', artist: 'B', album: 'C', artPath: '/art/1.jpg', position: 10, length: 100 })
    const ui = await open(connected(status), {
      reducedMotion: 'no-preference',
      replies: { helix_art: reply.bytes(pngBytes([40, 90, 200])) },
      beforeLoad: (page) =>
        page.addInitScript(() => {
          window.__starts = []
          const animate = Element.prototype.animate
          Element.prototype.animate = function (...args) {
            window.__starts.push(`animate ${this.tagName}`)
            return animate.apply(this, args)
          }
          for (const kind of ['animationstart', 'transitionrun'])
            document.addEventListener(kind, (e) => window.__starts.push(`${kind} ${e.target.tagName}`), true)
        }),
    })
    const { page } = ui
    await page.getByRole('img', { name: 'Cover art' }).waitFor()
    await page.waitForTimeout(800)
    // Whatever the first cover set going has ended (later on a slow machine);
    // what turns for good (a playing disc) may go on.
    await until(page, () => document.getAnimations().every((a) => a.effect.getComputedTiming().endTime === Infinity), undefined, {
      what: 'the first animations to end',
    })
    const before = await page.evaluate(() => window.__starts.length)
    for (let i = 0; i < 3; i++) {
      await ui.push(connected({ ...status, raw: { background: 'playing', n: i } }))
      await page.waitForTimeout(150)
    }
    assert.deepEqual(await page.evaluate((n) => window.__starts.slice(n), before), [])
    await ui.push(connected({ ...status, artPath: '/art/2.jpg' }))
    await until(page, (n) => window.__starts.slice(n).some((s) => s === 'animate IMG'), before, { what: 'the cover cross-fade' })
    await page.waitForTimeout(600)
    await ui.shots('now-playing', 'cover')
    await ui.close()
  })

  it('sizes the cover to the free height, never below 160 px', async () => {
    for (const [height, check] of [
      [560, (col) => col >= 160 && col < 320],
      [1000, (col) => col > 320],
      [420, (col) => col === 160],
    ]) {
      const ui = await open(connected(bSeriesStatus({ playing: true, track: 'A', artist: 'B', position: 1, length: 100 })), {
        viewport: { width: 1100, height },
      })
      const col = await ui.page.evaluate(() =>
        parseFloat(getComputedStyle(document.querySelector('[aria-label="Now playing"]')).getPropertyValue('--col')),
      )
      assert.ok(check(col), `height ${height}: --col ${col}`)
      await ui.close()
    }
  })
})

describe('now playing in the page', () => {
  const page = useHarness()

  it('never scrolls sideways, from the window at its narrowest up, with the disc turning', async () => {
    const status = helixStatus({ cdReady: true, playing: true, source: 'CD', track: 'So What', artist: 'Miles Davis', position: 5, length: 300 })
    const overflow = []
    for (const width of [380, 400, 600, 767, 768, 980, 1280]) {
      const ui = await page.openPage({ snapshot: connected(status), replies: quiet, viewport: { width, height: 740 }, reducedMotion: 'no-preference' })
      const column = ui.page.getByRole('region', { name: 'Now playing' })
      await column.waitFor()
      // The arc turns; its first piece of rest shown, held at an eighth of a
      // turn as when it comes back to rest, where a turned box reaches furthest.
      await until(ui.page, () => document.querySelectorAll('[data-testid="drawn-disc"] .segment.lit').length > 0, undefined, { what: 'the disc turning' })
      const wide = await ui.page.evaluate(() => {
        const piece = document.querySelector('[data-testid="drawn-disc"] .arc')
        piece.style.visibility = 'visible'
        piece.style.transform = 'rotate(45deg)'
        const section = document.querySelector('[aria-label="Now playing"]')
        const boxes = { document: document.documentElement, body: document.body, column: section, scroller: section.parentElement }
        return Object.entries(boxes)
          .filter(([, el]) => el.scrollWidth > el.clientWidth)
          .map(([name, el]) => `${name} ${el.scrollWidth} in ${el.clientWidth}`)
      })
      overflow.push(...wide.map((w) => `${width} px: ${w}`))
      await ui.close()
    }
    assert.deepEqual(overflow, [])
  })

  it('loads the first screens alone before the first state, and the player after it', async () => {
    const scripts = []
    const ui = await page.openPage({
      snapshot: connected(helixStatus({ cdReady: true, playing: true, track: 'So What' })),
      replies: { ...quiet, helix_snapshot: reply.delay(300, connected(helixStatus({ cdReady: true, playing: true, track: 'So What' }))) },
      beforeLoad: (p) => p.on('request', (r) => r.resourceType() === 'script' && scripts.push(new URL(r.url()).pathname)),
    })
    await ui.page.getByRole('region', { name: 'Now playing' }).waitFor()
    const [first] = await ui.calls('helix_snapshot')
    const before = await ui.page.evaluate(
      (end) => performance.getEntriesByType('resource').filter((e) => e.initiatorType === 'script' || e.name.endsWith('.js'))
        .filter((e) => e.startTime < end).map((e) => new URL(e.name).pathname),
      first.end,
    )
    // Nothing of the player, its panes, the visualiser or Settings before the state is in.
    const late = ['NowPlaying', 'LibraryPane', 'SectionBar', 'Backdrop', 'VisualiserStage', 'SettingsPanel', 'HelixCd']
    assert.deepEqual(before.filter((p) => late.some((name) => p.includes(name))), [])
    assert.ok(scripts.some((p) => p.endsWith('/NowPlaying.js')), 'the player came in after the state')
    // The update check waits for the state too.
    const names = (await ui.calls()).filter((c) => c.at < first.end).map((c) => c.name)
    assert.deepEqual(names.filter((n) => n.startsWith('app_update')), [])
    await ui.close()
  })
})

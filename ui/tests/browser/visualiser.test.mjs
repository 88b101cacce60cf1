// The visualiser in the browser: the bars under the cover and the full-window
// stage on the component page, with Chromium's fake microphone.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, helixStatus, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true, args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] })
const quiet = { helix_settings: [], helix_files: [], helix_history: [], helix_tracks: [], helix_press: null }
const playing = connected(bSeriesStatus({ playing: true, track: 'So What', artist: 'Miles Davis', album: 'Kind of Blue', position: 5, length: 545 }))

function open({ snapshot = playing, replies = {}, stage = null, ...rest } = {}) {
  return harness.openPage({
    snapshot,
    replies: { ...quiet, ...replies },
    path: `/?scene=player${stage ? `&stage=${stage}` : ''}`,
    reducedMotion: 'no-preference',
    ...rest,
  })
}

// Records every stream the page is given and lets a test hide and show the page.
// The bars' scales once they differ from `from`: they move on the page's
// frames, which a slow machine spaces out.
async function moved(page, from) {
  let now = await barScales(page)
  for (let i = 0; i < 100 && JSON.stringify(now) === JSON.stringify(from); i++) {
    await page.waitForTimeout(50)
    now = await barScales(page)
  }
  return now
}

function microphoneSpy(page) {
  return page.addInitScript(() => {
    window.__streams = []
    const devices = navigator.mediaDevices
    const ask = devices.getUserMedia.bind(devices)
    devices.getUserMedia = async (constraints) => {
      window.__asked = (window.__asked ?? []).concat([constraints])
      const stream = await ask(constraints)
      window.__streams.push(stream)
      return stream
    }
    let hidden = false
    Object.defineProperty(document, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible') })
    Object.defineProperty(document, 'hidden', { get: () => hidden })
    window.__setHidden = (on) => {
      hidden = on
      document.dispatchEvent(new Event('visibilitychange'))
    }
  })
}

const liveTracks = (page) =>
  page.evaluate(() => window.__streams.flatMap((s) => s.getTracks()).filter((t) => t.readyState === 'live').length)

// Each bar's height as a share of the strip, read from the strip's clip (one
// outline per bar: x y, an end's arc, the straight part, the other end):
// an end's height twice over plus the straight part between the ends.
const barScales = (page) =>
  page.evaluate(() => {
    const clip = document.querySelector('[data-testid="music-visualiser"] [data-testid="bars"]')?.style.clipPath ?? ''
    return [...clip.matchAll(/M([^M]*)/gi)].map((bar) => {
      const n = bar[1].match(/-?[\d.]+/g).map(Number)
      return (2 * n[3] + n[9]) / 36
    })
  })

const styleOf = (page) => page.evaluate(() => document.querySelector('[role="dialog"]')?.dataset.style ?? null)
const storedStage = async (ui) => JSON.parse(await ui.prefs()).stage

describe('visualiser', () => {
  it('follows the microphone, lets it go while the window is hidden and takes it again when shown', async () => {
    const ui = await open({ prefs: { microphone: true }, beforeLoad: microphoneSpy })
    const { page } = ui
    await page.getByRole('button', { name: 'Open the full-window visualiser' }).waitFor()
    await until(page, () => window.__streams.length === 1, undefined, { what: 'the microphone' })
    assert.deepEqual(await page.evaluate(() => window.__asked), [
      { audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: true } },
    ])
    assert.equal(await liveTracks(page), 1)
    await page.evaluate(() => window.__setHidden(true))
    await until(page, () => window.__streams.every((s) => s.getTracks().every((t) => t.readyState === 'ended')), undefined, {
      what: 'the microphone let go',
    })
    await page.evaluate(() => window.__setHidden(false))
    await until(page, () => window.__streams.length === 2, undefined, { what: 'the microphone taken again' })
    assert.equal(await liveTracks(page), 1)
    // Turning the setting off lets it go too.
    await page.evaluate(() => (window.__kit.helix.prefs.microphone = false))
    await until(page, () => window.__streams.every((s) => s.getTracks().every((t) => t.readyState === 'ended')))
    await ui.close()
  })

  it('turns the microphone off with a notice when it is refused, and the bars keep moving', async () => {
    const ui = await open({
      prefs: { microphone: true },
      beforeLoad: (page) =>
        page.addInitScript(() => {
          navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'))
        }),
    })
    const { page } = ui
    await until(page, () => document.querySelector('[data-testid="notice"]').textContent.length > 0)
    assert.equal(
      await page.getByTestId('notice').textContent(),
      'The microphone could not be used (NotAllowedError: Permission denied). The visualiser is moving by itself.',
    )
    assert.equal(JSON.parse(await ui.prefs()).microphone, false)
    const first = await barScales(page)
    await page.waitForTimeout(300)
    const later = await moved(page, first)
    assert.equal(first.length, 40)
    assert.notDeepEqual(first, later, 'the bars move')
    assert.ok(later.every((d) => d >= 0.06 - 0.01), 'never below the floor')
    await ui.close()
  })

  it('opens from the bars, changes style with the arrows, stores it, wraps, and plays with Space', async () => {
    const ui = await open({ prefs: { stage: 'sunburst' } })
    const { page } = ui
    await page.getByRole('button', { name: 'Open the full-window visualiser' }).click()
    const stage = page.getByRole('dialog', { name: 'Visualiser' })
    await stage.waitFor()
    assert.equal(await styleOf(page), 'sunburst')
    assert.deepEqual(await page.getByTestId('stage-hints').locator('p').allTextContents(), ['Sunburst · ← → to change', 'Click or Esc to close'])
    await page.keyboard.press('ArrowRight')
    assert.equal(await styleOf(page), 'constellation')
    await page.keyboard.press('ArrowRight')
    assert.equal(await styleOf(page), 'bloom')
    assert.equal(await storedStage(ui), 'bloom')
    await page.keyboard.press('ArrowLeft')
    assert.equal(await storedStage(ui), 'constellation')
    await page.keyboard.press('Space')
    assert.deepEqual(await ui.args('helix_press'), [{ key: 'play' }])
    // Something is drawn, within a few frames (more on a slow machine).
    await page.waitForTimeout(300)
    const litPixels = () => page.evaluate(() => {
      const canvas = document.querySelector('[role="dialog"] canvas')
      const copy = document.createElement('canvas')
      copy.width = canvas.width
      copy.height = canvas.height
      copy.getContext('2d').drawImage(canvas, 0, 0)
      const data = copy.getContext('2d').getImageData(0, 0, copy.width, copy.height).data
      let n = 0
      for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 60) n++
      return n
    })
    let lit = await litPixels()
    for (let i = 0; i < 100 && lit <= 100; i++) {
      await page.waitForTimeout(50)
      lit = await litPixels()
    }
    assert.ok(lit > 100, `lit pixels: ${lit}`)
    await ui.shots('visualiser', 'stage')
    await page.keyboard.press('Escape')
    await until(page, () => window.__kit.state.closes === 1, undefined, { what: 'the stage to close' })
    assert.equal(await stage.count(), 0)
    await ui.close()
  })

  it('gives the focus back to the bars it was opened from', async () => {
    const ui = await open()
    const { page } = ui
    const bars = page.getByRole('button', { name: 'Open the full-window visualiser' })
    await bars.focus()
    await page.keyboard.press('Enter')
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role')), 'dialog')
    await page.keyboard.press('v')
    await until(page, () => window.__kit.state.closes === 1)
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Open the full-window visualiser')
    await ui.close()
  })

  it('draws nothing and turns nothing while the window is hidden', async () => {
    const ui = await open({ beforeLoad: microphoneSpy })
    const { page } = ui
    await page.getByTestId('music-visualiser').waitFor()
    await page.evaluate(() => window.__setHidden(true))
    await page.waitForTimeout(100)
    const first = await barScales(page)
    await page.waitForTimeout(400)
    assert.deepEqual(await barScales(page), first, 'the bars stand still')
    await page.evaluate(() => window.__setHidden(false))
    await page.waitForTimeout(300)
    assert.notDeepEqual(await moved(page, first), first, 'the bars move again')
    await ui.close()

    // The drawn disc turns while playing, and pauses behind a hidden window.
    const disc = await open({ snapshot: connected(helixStatus({ playing: true, cdReady: true, track: 'One' })), beforeLoad: microphoneSpy })
    await disc.page.getByTestId('drawn-disc').waitFor()
    // The lit segments of the turning arc, and whether its pieces of rest show.
    const arc = () =>
      disc.page.evaluate(() => ({
        lit: [...document.querySelectorAll('[data-testid="drawn-disc"] .segment.lit')].map((e) => Number(e.dataset.k)),
        pieces: [...document.querySelectorAll('[data-testid="drawn-disc"] .arc')].map((e) => getComputedStyle(e).visibility),
      }))
    await until(disc.page, () => document.querySelectorAll('[data-testid="drawn-disc"] .segment.lit').length > 0, undefined, {
      what: 'the disc turning',
    })
    await disc.page.evaluate(() => window.__setHidden(true))
    await disc.page.waitForTimeout(100)
    const held = await arc()
    // A quarter of the ring in a row, and the pieces hidden while it turns.
    const start = held.lit.find((k) => !held.lit.includes((k + 79) % 80))
    assert.deepEqual([...held.lit].sort((a, b) => a - b), Array.from({ length: 20 }, (_, i) => (start + i) % 80).sort((a, b) => a - b))
    assert.deepEqual(held.pieces, ['hidden', 'hidden', 'hidden'])
    await disc.page.waitForTimeout(400)
    assert.deepEqual(await arc(), held, 'the disc stands still')
    await disc.page.evaluate(() => window.__setHidden(false))
    await disc.page.waitForTimeout(300)
    assert.notDeepEqual((await arc()).lit, held.lit, 'the disc turns again')
    // Stopping brings it back to rest and leaves nothing turning.
    await disc.push(connected(helixStatus({ playing: false, cdReady: true, track: 'One' })))
    await until(
      disc.page,
      () =>
        [...document.querySelectorAll('[data-testid="drawn-disc"] .arc')].every((e) => e.style.transform === '' && e.getAnimations().length === 0) &&
        !document.querySelector('[data-testid="drawn-disc"] .segment.lit'),
      undefined,
      { what: 'the disc at rest' },
    )
    assert.deepEqual((await arc()).pieces, ['visible', 'visible', 'visible'])
    await disc.close()
  })

  it('starts on the first style when the stored one is unknown, and cycles without storing', async () => {
    const ui = await open({ prefs: { stage: 'no-such-style', stageCycle: true, stageCycleSeconds: 2 }, clock: true })
    const { page } = ui
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000)
    await page.evaluate(() => (window.__kit.state.stage = 'open'))
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    assert.equal(await styleOf(page), 'bloom')
    // Never faster than every 5 s.
    await page.clock.runFor(4900)
    assert.equal(await styleOf(page), 'bloom')
    await page.clock.runFor(200)
    assert.equal(await styleOf(page), 'spectrum')
    await page.clock.runFor(5000)
    assert.equal(await styleOf(page), 'ribbons')
    assert.equal(await storedStage(ui), 'no-such-style')
    await ui.close()
  })

  it('closes from idle on a real move, a key, a press or the wheel, but not on a twitch', async () => {
    for (const [what, act] of [
      ['key', (page) => page.keyboard.press('Shift')],
      ['press', (page) => page.mouse.down()],
      ['wheel', (page) => page.mouse.wheel(0, 40)],
      ['move', (page) => page.mouse.move(407, 300)],
    ]) {
      const ui = await open({ stage: 'idle' })
      const { page } = ui
      await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
      await page.mouse.move(400, 300)
      await page.mouse.move(403, 300)
      await page.waitForTimeout(50)
      assert.equal(await page.evaluate(() => window.__kit.state.closes), 0, `${what}: a 3 px move closes nothing`)
      await act(page)
      await until(page, () => window.__kit.state.closes === 1, undefined, { what: `${what} to close the stage` })
      await ui.close()
    }
  })

  it('hides the bars for reduced motion and when idle, and still opens the stage', async () => {
    const ui = await open({ reducedMotion: 'reduce' })
    const { page } = ui
    await page.getByRole('heading', { name: 'So What' }).waitFor()
    assert.equal(await page.getByRole('button', { name: 'Open the full-window visualiser' }).count(), 0)
    await page.evaluate(() => (window.__kit.state.stage = 'open'))
    await page.getByRole('dialog', { name: 'Visualiser' }).waitFor()
    await ui.close()

    const still = await open({ snapshot: connected(helixStatus()) })
    await still.page.getByRole('heading', { name: 'Nothing playing' }).waitFor()
    assert.equal(await still.page.getByTestId('music-visualiser').count(), 0)
    await still.push(connected(helixStatus({ playing: true, cdReady: true, track: 'One' })))
    await still.page.getByTestId('music-visualiser').waitFor()
    await still.shots('now-playing', 'bars')
    await still.close()
  })
})

// The store in the built page: what it asks the core for at start, what it
// keeps in storage, and play and volume through the stand-in controls.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { connected, helixStatus, reply, until, useHarness } from './harness.mjs'

const harness = useHarness()

describe('store in the page', () => {
  it('starts on a Helix with a disc and a card by asking for exactly the snapshot, settings, tracks, folder and history', async () => {
    const ui = await harness.openPage({
      snapshot: connected(helixStatus({ cdReady: true, sdMounted: true })),
      replies: { helix_settings: [], helix_tracks: ['One'], helix_files: [], helix_history: [] },
      clock: true,
    })
    // The history waits on page time, which the paused clock holds.
    await ui.page.clock.runFor(399)
    assert.equal((await ui.calls('helix_history')).length, 0, 'the history was asked for within 400 ms')
    await ui.page.clock.runFor(1)
    await until(ui.page, () => window.__fake.calls.some((c) => c.name === 'helix_history'), undefined, { what: 'the history' })
    // The theme, the window's full-screen state and the update checker's own
    // questions are the frame's, not the store's.
    const frames = new Set(['set_theme', 'is_fullscreen', 'app_update_stalled', 'app_updates_enabled'])
    const calls = (await ui.calls()).filter((c) => !frames.has(c.name))
    assert.deepEqual(
      calls.map((c) => [c.name, c.args]),
      [
        ['helix_snapshot', {}],
        ['helix_settings', {}],
        ['helix_tracks', {}],
        ['helix_files', { path: '/sdcard' }],
        ['helix_history', {}],
      ],
    )
    const history = calls.at(-1)
    assert.ok(history.at - calls[0].at >= 400, `history asked ${history.at - calls[0].at} ms after the snapshot`)
    assert.deepEqual(await ui.args('set_theme'), [{ theme: null }])
    await ui.close()
  })

  it('hands stored preferences to the core and stores a refusal', async () => {
    const ui = await harness.openPage({
      prefs: { keepInTray: false, mediaKeys: true, appearance: 'light' },
      replies: {
        app_keep_in_tray: null,
        helix_media_keys: reply.reject({ code: 'invalid', message: 'Another program holds the media keys.' }),
      },
    })
    await ui.page.getByRole('alert').getByText('Another program holds the media keys.').waitFor()
    assert.deepEqual(await ui.args('app_keep_in_tray'), [{ keep: false }])
    assert.deepEqual(await ui.args('helix_media_keys'), [{ enabled: true }])
    assert.deepEqual(await ui.args('set_theme'), [{ theme: 'light' }])
    const stored = JSON.parse(await ui.prefs())
    assert.deepEqual(stored, {
      visualiser: true,
      microphone: false,
      mediaKeys: false,
      keepInTray: false,
      stage: 'bloom',
      stageCycle: false,
      stageCycleSeconds: 30,
      idleVisualiser: true,
      appearance: 'light',
    })
    await ui.close()
  })

  it('writes the defaults when nothing is stored, and replaces unreadable text at the next change', async () => {
    const fresh = await harness.openPage()
    assert.equal(
      await fresh.prefs(),
      '{"visualiser":true,"microphone":false,"mediaKeys":false,"keepInTray":true,"stage":"bloom","stageCycle":false,"stageCycleSeconds":30,"idleVisualiser":true,"appearance":"system"}',
    )
    await fresh.close()
    const broken = await harness.openPage({ prefs: '{"mediaKeys": tru', replies: { helix_media_keys: null } })
    broken.allowConsole(/stored preferences could not be read/)
    assert.equal(await broken.prefs(), '{"mediaKeys": tru')
    assert.deepEqual(await broken.args('helix_media_keys'), [])
    await broken.close()
  })

  it('plays and sets the volume from the page, paced, and shows a failure as an alert', async () => {
    const ui = await harness.openPage({
      snapshot: connected(helixStatus({ volume: 20 })),
      replies: { helix_press: null, helix_set_volume: null, helix_settings: [], helix_history: [] },
      clock: true,
    })
    const { page } = ui
    // The controls take clicks once the opening has gone; its timers run on
    // page time, which the paused clock holds.
    await page.clock.runFor(3000)
    await until(page, () => !document.querySelector('.opening'), undefined, { timeout: 20000, what: 'the opening to end' })
    await page.getByRole('button', { name: 'Play' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_press'))
    assert.deepEqual(await ui.args('helix_press'), [{ key: 'play' }])
    const slider = page.getByRole('slider', { name: 'Volume' })
    assert.equal(await slider.inputValue(), '20')
    for (const v of [30, 45, 60]) await slider.fill(String(v))
    await page.clock.runFor(119)
    assert.deepEqual(await ui.args('helix_set_volume'), [])
    await page.clock.runFor(1)
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_set_volume'))
    assert.deepEqual(await ui.args('helix_set_volume'), [{ volume: 60 }])
    await ui.push(connected(helixStatus({ volume: 20 })))
    assert.equal(await slider.inputValue(), '60')
    await page.clock.runFor(2000)
    assert.equal(await slider.inputValue(), '20')
    await ui.shots('stand-in', 'connected')

    await ui.reply('helix_press', reply.reject({ code: 'timeout', message: 'The Helix took too long to answer.' }))
    await page.getByRole('button', { name: 'Play' }).click()
    await page.getByRole('alert').getByText('The Helix took too long to answer.').waitFor()
    await ui.shots('stand-in', 'failed')
    await ui.close()
  })
})

// The B-series CD pane and its rip flow on the component page, with the real
// store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, pngBytes, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })

const disc = (raw = { cdstatus: 'Ready', background: 'idle' }, over = {}) =>
  connected(bSeriesStatus({ cdReady: true, raw, ...over }))
const TEN = Array.from({ length: 10 }, (_, i) => `Song ${i + 1}`)
const UNIT_MATCH = { artist: 'The Band', album: 'First Light', tracks: TEN, art: 'cddb-art-17' }
const MB = [
  // The same release again: not listed, but it lends its cover.
  { artist: 'the band', album: 'First Light ', year: '2004', tracks: TEN, cover: 'https://caa.example/front-1.jpg' },
  { artist: 'The Band', album: 'First Light (Deluxe)', year: '2010', tracks: TEN.slice(0, 8), cover: null },
]

function open({ snapshot = disc(), replies = {}, ...rest } = {}) {
  return harness.openPage({
    snapshot,
    replies: {
      viroziv_cd_matches: [UNIT_MATCH],
      viroziv_disc_lookup: MB,
      web_image: reply.bytes(pngBytes([40, 90, 200])),
      ...replies,
    },
    path: '/?scene=viroziv-cd',
    ...rest,
  })
}
const pane = (page) => page.getByRole('region', { name: 'CD' })
const trackNames = (page) => pane(page).locator('ol .pane-name').allTextContents()
const notice = (page) => page.getByTestId('notice').textContent()
const waitNotice = (page, text) => until(page, (t) => document.querySelector('[data-testid="notice"]').textContent === t, text, { what: text })

describe('B-series CD pane', () => {
  it('says there is no disc, and asks the unit nothing', async () => {
    const ui = await open({ snapshot: connected(bSeriesStatus()) })
    await pane(ui.page).getByText('No disc', { exact: true }).waitFor()
    await pane(ui.page).getByText('Put a CD in the Viroziv and it will appear here.', { exact: true }).waitFor()
    assert.deepEqual((await ui.names()).filter((n) => n.startsWith('viroziv_')), [])
    await ui.shots('viroziv-cd', 'no-disc')
    await ui.close()
  })

  it('lists the unit’s release and the other MusicBrainz matches, fitted to the disc', async () => {
    const ui = await open()
    const { page } = ui
    const group = page.getByRole('radiogroup', { name: 'Which release is this?' })
    await until(page, () => document.querySelectorAll('[role="radiogroup"] label').length === 2, undefined, { what: 'two releases' })
    assert.deepEqual(await group.locator('label .pane-name').allTextContents(), ['First Light', 'First Light (Deluxe)'])
    assert.deepEqual(await group.locator('label .pane-sub').allTextContents(), [
      'The Band · 10 tracks',
      'The Band · 2010 · 10 tracks · MusicBrainz',
    ])
    assert.equal(await group.getByRole('radio', { checked: true }).count(), 1)
    // The unit's release borrowed the duplicate's cover: the header shows it.
    await pane(page).locator('header .cd-cover img').waitFor()
    assert.equal(await pane(page).locator('header p').first().textContent(), 'First Light')
    assert.deepEqual(await ui.args('web_image'), [{ url: 'https://caa.example/front-1.jpg' }])
    await ui.shots('viroziv-cd', 'releases')

    // The deluxe match has 8 titles for 10 tracks: the last two read as numbers.
    await group.getByText('First Light (Deluxe)').click()
    await until(page, () => document.querySelector('header p')?.textContent === 'First Light (Deluxe)')
    assert.deepEqual((await trackNames(page)).slice(7), ['Song 8', 'Track 9', 'Track 10'])
    assert.equal(await pane(page).locator('header .cd-cover img').count(), 0)

    await pane(page).getByRole('button', { name: 'Track 9' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'viroziv_play_cd'))
    await pane(page).getByRole('button', { name: 'Play CD' }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_play_cd').length === 2)
    assert.deepEqual(await ui.args('viroziv_play_cd'), [{ track: 8 }, { track: 0 }])

    await page.evaluate(() => (window.__kit.state.filter = 'zzz'))
    await pane(page).getByText('No track matches “zzz”.', { exact: true }).waitFor()
    await ui.close()
  })

  it('shows the unit’s matches before MusicBrainz answers, and one object as one release', async () => {
    const ui = await open({ replies: { viroziv_cd_matches: UNIT_MATCH, viroziv_disc_lookup: reply.never() } })
    await until(ui.page, () => document.querySelectorAll('ol li').length === 10, undefined, { what: 'the unit’s tracks' })
    assert.equal(await ui.page.getByRole('radiogroup').count(), 0)
    await ui.close()
  })

  it('keeps a failed MusicBrainz lookup quiet: the unit’s release alone, no notice', async () => {
    // A unit that cannot give the disc's id fails the whole lookup.
    const failed = reply.reject({ code: 'http', message: 'The Viroziv answered with an error (HTTP 404).' })
    const ui = await open({ replies: { viroziv_disc_lookup: failed } })
    const { page } = ui
    await until(page, () => document.querySelectorAll('ol li').length === 10, undefined, { what: 'the unit’s tracks' })
    await until(page, () => window.__fake.calls.some((c) => c.name === 'viroziv_disc_lookup' && c.outcome === 'rejected'))
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)))
    assert.equal(await notice(page), '')
    assert.equal(await pane(page).locator('header p').first().textContent(), 'First Light')
    assert.equal(await page.getByRole('radiogroup').count(), 0)
    await ui.close()
  })

  it('refuses to rip without an artist and an album', async () => {
    const ui = await open({ replies: { viroziv_cd_matches: [{ tracks: ['a'] }], viroziv_disc_lookup: [] } })
    const { page } = ui
    await pane(page).getByText('Audio CD', { exact: true }).waitFor()
    await pane(page).getByRole('button', { name: 'Rip' }).click()
    await waitNotice(page, 'Add an artist and an album name first.')
    assert.deepEqual(await ui.args('viroziv_rip'), [])
    await ui.close()
  })

  it('rips with edited names, and covers the album under the unit’s own name after the rip', async () => {
    const ui = await open({
      clock: true,
      replies: {
        viroziv_rip: { withNames: false },
        viroziv_search: [
          { id: 1000004, kind: 'album', name: 'First Light', artist: 'The Band', album: null, count: 10 },
          { id: 1000009, kind: 'album', name: 'first light', artist: null, album: null, count: 10 },
          { id: 1000011, kind: 'album', name: 'First Light', artist: 'Someone Else', album: null, count: 10 },
        ],
        viroziv_set_album_art: null,
      },
    })
    const { page } = ui
    await until(page, () => document.querySelectorAll('[role="radiogroup"] label').length === 2, undefined, { what: 'releases' })
    await pane(page).getByRole('button', { name: 'Edit' }).click()
    const album = pane(page).getByRole('textbox', { name: 'Album', exact: true })
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Album')
    await album.fill('First Light (Remastered)')
    await pane(page).getByRole('textbox', { name: 'Track 2', exact: true }).fill('  Second Song ')
    await pane(page).getByText('Rip uses these names. You can also rename albums in the Library later.', { exact: true }).waitFor()
    assert.equal(await page.getByRole('radiogroup').count(), 0)
    assert.equal(await pane(page).getByRole('button', { name: 'Edit' }).count(), 0)
    await ui.shots('viroziv-cd', 'editing')

    await pane(page).getByRole('button', { name: 'Rip' }).click()
    await waitNotice(
      page,
      "This Viroziv named the rip from its own lookup, so your changes weren't used. You can rename First Light in the Library once it's there.",
    )
    const sent = (await ui.calls('viroziv_rip')).map((c) => JSON.stringify(c.args))
    assert.deepEqual(sent, [
      JSON.stringify({
        rip: {
          artist: 'The Band',
          album: 'First Light (Remastered)',
          art: 'cddb-art-17',
          tracks: ['Song 1', '  Second Song ', ...TEN.slice(2)],
          index: 0,
        },
      }),
    ])
    // The edit copy is gone: the release's own names show again.
    await pane(page).getByRole('button', { name: 'Edit' }).waitFor()

    await ui.push(disc({ cdstatus: 'Ripping track 2 of 10', background: 'idle' }))
    await pane(page).getByRole('status').getByText('Ripping track 2 of 10', { exact: true }).waitFor()
    assert.equal(await pane(page).getByRole('button', { name: 'Play CD' }).isDisabled(), true)
    assert.equal(
      await pane(page).getByRole('button', { name: 'Play CD' }).getAttribute('title'),
      "The disc can't be played while it's being ripped",
    )
    assert.equal(await pane(page).getByRole('button', { name: 'Edit' }).isDisabled(), true)
    assert.equal(await pane(page).getByRole('button', { name: 'Rip' }).isDisabled(), true)
    assert.equal(await pane(page).getByRole('button', { name: "Song 1", exact: true }).isDisabled(), true)
    await ui.shots('viroziv-cd', 'ripping')

    await ui.push(disc())
    await page.clock.runFor(3900)
    assert.deepEqual(await ui.args('viroziv_search'), [])
    await page.clock.runFor(200)
    await waitNotice(page, 'First Light is in the library, with its cover.')
    assert.deepEqual(await ui.args('viroziv_search'), [{ kind: 'albums', text: 'First Light', offset: 0, count: 50 }])
    assert.deepEqual(await ui.args('viroziv_set_album_art'), [{ album: 1000009, url: 'https://caa.example/front-1.jpg' }])
    await ui.close()
  })

  it('rips with the names shown when the unit takes them, and sets no cover without one', async () => {
    const ui = await open({
      replies: { viroziv_cd_matches: [{ artist: 'A', album: 'B', tracks: ['x', 'y'] }], viroziv_disc_lookup: [], viroziv_rip: { withNames: true } },
    })
    const { page } = ui
    await pane(page).getByRole('button', { name: 'Edit' }).click()
    await pane(page).getByRole('textbox', { name: 'Album', exact: true }).fill('New Name')
    await pane(page).getByRole('button', { name: 'Rip' }).click()
    await waitNotice(page, "Ripping New Name onto the Viroziv. It appears in the library when it's done.")
    assert.deepEqual(await ui.args('viroziv_rip'), [{ rip: { artist: 'A', album: 'New Name', art: null, tracks: ['x', 'y'], index: 0 } }])
    await ui.close()
  })

  it('keeps the edit when the rip fails, and Cancel returns the focus to Edit', async () => {
    const ui = await open({
      replies: {
        viroziv_disc_lookup: [],
        viroziv_rip: reply.reject({ code: 'timeout', message: 'The Viroziv took too long to answer.' }),
      },
    })
    const { page } = ui
    await pane(page).getByRole('button', { name: 'Edit' }).click()
    await pane(page).getByRole('textbox', { name: 'Artist', exact: true }).fill('Other Band')
    await pane(page).getByRole('button', { name: 'Rip' }).click()
    await waitNotice(page, 'The Viroziv took too long to answer.')
    assert.equal(await pane(page).getByRole('textbox', { name: 'Artist', exact: true }).inputValue(), 'Other Band')
    await pane(page).getByRole('button', { name: 'Cancel' }).click()
    await until(page, () => document.activeElement?.textContent?.trim() === 'Edit', undefined, { what: 'the focus on Edit' })
    assert.equal(await pane(page).locator('header p').nth(1).textContent(), 'The Band')
    await ui.close()
  })

  it('falls back to the disc icon when the cover is refused', async () => {
    const ui = await open({ replies: { web_image: reply.reject({ code: 'invalid', message: 'That address is not public.' }) } })
    const { page } = ui
    await until(page, () => window.__fake.calls.some((c) => c.name === 'web_image' && c.outcome === 'rejected'))
    assert.equal(await pane(page).locator('header .cd-cover img').count(), 0)
    assert.equal(await pane(page).locator('header .cd-cover svg').count(), 1)
    assert.deepEqual((await ui.calls()).filter((c) => c.outcome === 'rejected').map((c) => c.name), ['web_image'])
    assert.equal(await notice(page), '')
    await ui.close()
  })
})

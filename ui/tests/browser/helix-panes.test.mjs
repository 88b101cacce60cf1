// The Helix CD and SD-card panes on the component page, with the real store
// over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { connected, helixStatus, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const quiet = { helix_settings: [], helix_history: [], helix_files: [], helix_tracks: [] }

function open(scene, { status, replies = {}, query = '', ...rest } = {}) {
  return harness.openPage({
    snapshot: connected(status),
    replies: { ...quiet, ...replies },
    path: `/?scene=${scene}${query}`,
    ...rest,
  })
}
const setFilter = (page, text) => page.evaluate((t) => (window.__kit.state.filter = t), text)
const rowNames = (page) =>
  page.locator('section li .pane-name').evaluateAll((els) => els.map((e) => e.textContent.trim()))

const TRACKS = ['Blue Hour', 'Night Drive', 'Blue Monday', 'Outro']

describe('CD pane', () => {
  it('says there is no disc', async () => {
    const ui = await open('cd', { status: helixStatus() })
    const section = ui.page.getByRole('region', { name: 'CD' })
    await section.getByText('No disc', { exact: true }).waitFor()
    await section.getByText('Put a CD in the Helix and its tracks will appear here.', { exact: true }).waitFor()
    await ui.shots('cd', 'no-disc')
    await ui.close()
  })

  it('numbers the titles, marks the one playing and plays by the place on the disc', async () => {
    const status = helixStatus({ cdReady: true, source: 'CD', track: 'Night Drive', playing: true })
    const ui = await open('cd', { status, replies: { helix_tracks: TRACKS, helix_play_track: null } })
    const { page } = ui
    await until(page, () => document.querySelectorAll('section li').length === 4, undefined, { what: 'four tracks' })
    assert.deepEqual(await page.locator('section li .cd-digits').allTextContents(), ['01', '03', '04'])
    const current = page.locator('[aria-current="true"]')
    assert.equal((await current.textContent()).trim(), 'Night Drive')
    assert.equal(await current.locator('.eq-bars.active').count(), 1)
    assert.match(await current.getAttribute('class'), /text-accent/)
    await ui.shots('cd', 'playing')

    await setFilter(page, '  MONDAY ')
    await until(page, () => document.querySelectorAll('section li').length === 1, undefined, { what: 'the filtered list' })
    await page.getByRole('button', { name: 'Blue Monday' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_play_track'))
    assert.deepEqual(await ui.args('helix_play_track'), [{ index: 2 }])

    await setFilter(page, 'zzz')
    await page.getByText('No track matches “zzz”.', { exact: true }).waitFor()
    await ui.close()
  })

  it('keeps the number and still bars while the disc is stopped on the current title', async () => {
    const status = helixStatus({ cdReady: true, source: 'CD', track: 'Outro', playing: false })
    const ui = await open('cd', { status, replies: { helix_tracks: TRACKS } })
    await ui.page.locator('.eq-bars').waitFor()
    assert.equal(await ui.page.locator('.eq-bars.active').count(), 0)
    await ui.close()
  })
})

// A row's own button, not the crumb of the same name.
const row = (page, name) => page.locator('section li').getByRole('button', { name, exact: true })

describe('SD-card pane', () => {
  it('says there is no card', async () => {
    const ui = await open('sd', { status: helixStatus() })
    await ui.page.getByText('No SD card', { exact: true }).waitFor()
    await ui.page.getByText('Insert a micro SD card to browse the music on it.', { exact: true }).waitFor()
    assert.deepEqual(await ui.args('helix_files'), [])
    await ui.close()
  })

  it('lists a folder in order, dims what cannot play, marks the playing file and opens and plays', async () => {
    const status = helixStatus({ sdMounted: true, source: 'SD', track: 'Song', playing: true })
    const ui = await open('sd', {
      status,
      replies: {
        helix_files: (args) =>
          args.path === '/sdcard'
            ? [
                { name: 'Music', kind: 'folder' },
                { name: 'lost.dir', kind: 'folder' },
              ]
            : args.path === '/sdcard/Music'
              ? [
                  { name: '01 Intro.flac', kind: 'file' },
                  { name: '10 Outro.flac', kind: 'file' },
                  { name: '2 Song.flac', kind: 'file' },
                  { name: '03 Song.mp3', kind: 'file' },
                  { name: 'cover.jpg', kind: 'file' },
                  { name: '.DS_Store', kind: 'file' },
                  { name: 'booklet.pdf', kind: 'file' },
                  { name: 'README', kind: 'file' },
                  { name: 'Notes', kind: 'folder' },
                ]
              : [],
        helix_play_file: null,
        helix_art: reply.reject({ code: 'http', message: 'The Helix answered 404.' }),
      },
    })
    const { page } = ui
    const folderBar = page.getByRole('navigation', { name: 'Folder' })
    await row(page, 'Music').click()
    await until(page, () => document.querySelectorAll('section li').length === 7, undefined, { what: 'the Music folder' })
    assert.deepEqual(await rowNames(page), ['Notes', '01 Intro', '2 Song', '03 Song', '10 Outro', 'booklet', 'README'])
    assert.deepEqual(await folderBar.locator('.pane-crumb').allInnerTexts(), ['SD Card', 'Music'])

    // Both files whose names end with the track are the playing one's candidates.
    const accent = await page.locator('.pane-row-main.text-accent .pane-name').allTextContents()
    assert.deepEqual(accent, ['2 Song', '03 Song'])
    const pdf = page.getByRole('button', { name: 'booklet', exact: true })
    assert.equal(await pdf.isDisabled(), true)
    assert.equal(await page.getByRole('button', { name: 'README', exact: true }).isDisabled(), false)

    await page.getByRole('button', { name: '03 Song', exact: true }).click()
    await page.getByRole('button', { name: 'Play folder', exact: true }).click()
    await page.getByRole('button', { name: 'Play Notes', exact: true }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'helix_play_file').length === 3)
    assert.deepEqual(await ui.args('helix_play_file'), [
      { path: '/sdcard/Music/03 Song.mp3' },
      { path: '/sdcard/Music' },
      { path: '/sdcard/Music/Notes' },
    ])
    await ui.shots('sd', 'folder')

    await row(page, 'Notes').click()
    await page.getByText('This folder is empty.', { exact: true }).waitFor()
    await folderBar.getByRole('button', { name: 'SD Card' }).click()
    await row(page, 'Music').waitFor()
    assert.equal(await page.getByRole('button', { name: 'Up one folder' }).isDisabled(), true)
    assert.equal(await page.getByRole('button', { name: 'Play folder' }).count(), 0)
    assert.deepEqual(
      (await ui.args('helix_files')).map((a) => a.path),
      ['/sdcard', '/sdcard/Music', '/sdcard/Music/Notes', '/sdcard'],
    )
    await setFilter(page, 'jazz')
    await page.getByText('Nothing here matches “jazz”.', { exact: true }).waitFor()
    await ui.close()
  })

  it('goes up a folder, and back to the root when the card comes out and goes in again', async () => {
    const card = helixStatus({ sdMounted: true })
    const ui = await open('sd', {
      status: card,
      replies: {
        helix_files: (args) => (args.path === '/sdcard' ? [{ name: 'A', kind: 'folder' }] : [{ name: 'B', kind: 'folder' }]),
        helix_art: reply.reject({ code: 'http', message: 'The Helix answered 404.' }),
      },
    })
    const { page } = ui
    await page.evaluate(() => (window.__kit.helix.path = '/sdcard/A/B'))
    await row(page, 'B').waitFor()
    await page.getByRole('button', { name: 'Up one folder' }).click()
    await until(page, () => window.__kit.helix.path === '/sdcard/A')

    await ui.push(connected(helixStatus({ sdMounted: false })))
    await page.getByText('No SD card', { exact: true }).waitFor()
    assert.equal(await page.locator('section li').count(), 0)
    await ui.push(connected(card))
    await row(page, 'A').waitFor()
    assert.equal(await page.evaluate(() => window.__kit.helix.path), '/sdcard')
    assert.equal((await ui.args('helix_files')).at(-1).path, '/sdcard')
    await ui.close()
  })

  it('keeps the old rows acting on their own folder while the next one loads', async () => {
    const ui = await open('sd', {
      status: helixStatus({ sdMounted: true }),
      replies: {
        helix_files: (args, kit) =>
          args.path === '/sdcard' ? [{ name: 'A', kind: 'folder' }, { name: 'B', kind: 'folder' }] : kit.never(),
        helix_art: reply.reject({ code: 'http', message: 'The Helix answered 404.' }),
        helix_play_file: null,
      },
    })
    const { page } = ui
    await row(page, 'A').click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_files' && c.args.path === '/sdcard/A'))
    await page.getByRole('button', { name: 'Play B', exact: true }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_play_file'))
    assert.deepEqual(await ui.args('helix_play_file'), [{ path: '/sdcard/B' }])
    const asked = (await ui.args('helix_art')).map((a) => a.path)
    assert.deepEqual(asked.filter((p) => /^\/sdcard\/A\/[AB]\//.test(p)), [], 'covers asked for under the folder still loading')
    await ui.close()
  })

  it('saves a folder from its row, showing each file as it goes', async () => {
    const ui = await open('sd', {
      status: helixStatus({ sdMounted: true }),
      replies: {
        helix_files: (args) =>
          args.path === '/sdcard'
            ? [{ name: 'Live', kind: 'folder' }, { name: 'Intro.flac', kind: 'file' }]
            : [{ name: '01 Opening.flac', kind: 'file' }, { name: '02 Close.flac', kind: 'file' }, { name: 'cover.jpg', kind: 'file' }],
        helix_art: reply.reject({ code: 'http', message: 'The Helix answered 404.' }),
        helix_choose_folder: '/home/me/Music',
        helix_choose_file: '/home/me/Intro.flac',
        helix_download: (args, kit) => (kit.n === 1 ? kit.never() : 1),
      },
    })
    const { page } = ui
    const save = page.getByRole('button', { name: 'Save Live to your computer' })
    assert.equal(await save.getAttribute('title'), 'Save folder to your computer')
    assert.equal(await page.getByRole('button', { name: 'Save Intro to your computer' }).getAttribute('title'), 'Save to your computer')
    // Reached by the keyboard, the row's buttons show.
    await page.getByRole('button', { name: 'Live', exact: true }).focus()
    await page.keyboard.press('Tab')
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Save Live to your computer')
    await until(page, () => getComputedStyle(document.activeElement.parentElement).opacity === '1', undefined, { what: 'the row buttons' })
    await page.keyboard.press('Enter')
    const box = page.getByRole('status').filter({ hasText: 'Saving' })
    await box.waitFor()
    assert.equal((await box.innerText()).replace(/\s+/g, ' ').trim(), 'Saving 01 Opening 1 of 2')
    const fill = await page.locator('.sd-fill').evaluate((el) => el.style.transform)
    assert.equal(fill, 'scaleX(0.25)')
    assert.equal(await save.isDisabled(), true)
    assert.deepEqual(await ui.args('helix_download'), [{ path: '/sdcard/Live/01 Opening.flac', dest: '/home/me/Music/Live/01 Opening.flac' }])
    await ui.shots('sd', 'saving')
    await ui.close()
  })
})

describe('long lists and motion', () => {
  const many = Array.from({ length: 3000 }, (_, i) => `Track ${i + 1}`)

  it('staggers the first fourteen rows in, lays out only what is near view, and holds still under reduced motion', async () => {
    for (const reducedMotion of ['no-preference', 'reduce']) {
      const status = helixStatus({ cdReady: true })
      const ui = await open('cd', { status, reducedMotion, replies: { helix_tracks: many } })
      const { page } = ui
      await until(page, () => document.querySelectorAll('section li').length === 3000, undefined, { what: 'every row' })
      const timing = await page.locator('section li').evaluateAll((rows) =>
        [0, 1, 13, 14, 2999].map((i) => {
          const style = getComputedStyle(rows[i])
          return [style.animationDelay, style.animationDuration, style.contentVisibility]
        }),
      )
      const duration = reducedMotion === 'reduce' ? '1e-05s' : '0.2s'
      assert.deepEqual(
        timing,
        ['0s', '0.018s', '0.234s', '0.252s', '0.252s'].map((delay) => [delay, duration, 'auto']),
        reducedMotion,
      )
      // Scrolled to the end, the last title is there to be clicked.
      await page.locator('section ol').evaluate((el) => (el.scrollTop = el.scrollHeight))
      await page.getByRole('button', { name: 'Track 3000', exact: true }).click()
      await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_play_track'))
      assert.deepEqual(await ui.args('helix_play_track'), [{ index: 2999 }])
      await ui.close()
    }
  })
})

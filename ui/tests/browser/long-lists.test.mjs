// Lists of thousands of rows on the component page: the page holds only the
// rows near the view, the library still pages as it scrolls, the keyboard
// walks on past the rows the page holds, and what is focused or open in
// place outlives a scroll. History times take one line in every locale.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const quiet = { helix_history: [], helix_hello: 'Viroziv B3 1.7' }
const open = (scene, { replies = {}, ...rest } = {}) =>
  harness.openPage({ snapshot: connected(bSeriesStatus()), replies: { ...quiet, ...replies }, path: `/?scene=${scene}`, ...rest })

// A unit of `total` artists (or albums, or tracks), answering each search page by its offset.
const libraryOf = (total) =>
  new Function(
    'args',
    `const n = Math.max(0, Math.min(args.count, ${total} - args.offset))
     const kind = args.kind.slice(0, -1)
     const word = kind[0].toUpperCase() + kind.slice(1)
     return Array.from({ length: n }, (_, i) => ({ id: 3000000 + args.offset + i, kind,
       name: word + ' ' + String(args.offset + i).padStart(4, '0'), artist: null, album: null, count: null }))`,
  )
const held = (page) => page.locator('section li').count()
const loaded = (page) => page.evaluate(() => Number(document.querySelector('section li')?.getAttribute('aria-setsize') ?? 0))
const scroller = (page) => page.locator('.pane-list')
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))))
const focusedTitle = (page) => page.evaluate(() => document.activeElement?.getAttribute('title') ?? document.activeElement?.getAttribute('aria-label'))
// The page holds the view's rows and ten more each way: a 740 px window shows
// about a dozen, so anything near a hundred means rows are piling up.
const BOUND = 60

describe('long lists', () => {
  it('holds a bounded number of library rows with 9,999 loaded, keeping the whole height and paging by 200', async () => {
    const ui = await open('library', { replies: { viroziv_search: libraryOf(9999) } })
    const { page } = ui
    await until(page, () => document.querySelector('section li')?.getAttribute('aria-setsize') === '200')
    // Each scroll to the end brings the next page: the marker is then well within 100 rows of view.
    await until(
      page,
      () => {
        const box = document.querySelector('.pane-list')
        box.scrollTop = box.scrollHeight
        return document.querySelector('section li')?.getAttribute('aria-setsize') === '9999'
      },
      undefined,
      { timeout: 30000, what: '9,999 rows' },
    )
    const offsets = (await ui.args('viroziv_search')).map((a) => a.offset)
    assert.deepEqual(offsets, Array.from({ length: 50 }, (_, i) => i * 200), 'one page at a time, till a short one')
    assert.ok((await held(page)) <= BOUND, `${await held(page)} rows in the page`)
    assert.equal(await page.locator('.windowed-rows').evaluate((el) => el.offsetHeight), 9999 * 48, 'the whole list’s height')

    // The end of the list is there to be seen and clicked, at its own place.
    await frames(page)
    const last = page.getByRole('button', { name: 'Artist 9998', exact: true })
    await last.waitFor()
    assert.equal(await last.evaluate((el) => el.closest('li').offsetTop), 9998 * 48)
    // A jump to the middle shows the rows there, and only those.
    await scroller(page).evaluate((el) => (el.scrollTop = 5000 * 48))
    await frames(page)
    await page.getByRole('button', { name: 'Artist 5005', exact: true }).waitFor()
    assert.equal(await page.getByRole('button', { name: 'Artist 9998', exact: true }).count(), 0)
    assert.ok((await held(page)) <= BOUND)
    assert.equal(await loaded(page), 9999)
    await ui.close()
  })

  it('walks by keyboard past the rows the page holds, keeps the focused row and an open form through a scroll', async () => {
    const ui = await open('library', { replies: { viroziv_search: libraryOf(150), viroziv_artist_albums: [] } })
    const { page } = ui
    await until(page, () => document.querySelector('section li')?.getAttribute('aria-setsize') === '150')
    const rows = await held(page)
    assert.ok(rows < 150 && rows <= BOUND, `${rows} rows in the page`)

    // An artist row has three stops: the row, its play button and its rename button.
    await page.getByRole('button', { name: 'Artist 0000', exact: true }).focus()
    for (let i = 0; i < 3 * 70; i++) await page.keyboard.press('Tab')
    assert.equal(await focusedTitle(page), 'Artist 0070')
    assert.ok((await scroller(page).evaluate((el) => el.scrollTop)) > 0, 'the list scrolled with the focus')
    assert.ok((await held(page)) <= BOUND)
    for (let i = 0; i < 3 * 65; i++) await page.keyboard.press('Shift+Tab')
    assert.equal(await focusedTitle(page), 'Artist 0005')
    await page.keyboard.press('Enter')
    await until(page, () => window.__fake.calls.some((c) => c.name === 'viroziv_artist_albums'))
    assert.deepEqual(await ui.args('viroziv_artist_albums'), [{ artist: 3000005 }])
    await page.getByRole('button', { name: 'Back' }).click()
    await until(page, () => document.querySelector('section li')?.getAttribute('aria-setsize') === '150')

    // Scrolled far away by the wheel, the focused row stays in the page with its focus.
    await page.getByRole('button', { name: 'Artist 0002', exact: true }).focus()
    await scroller(page).evaluate((el) => (el.scrollTop = el.scrollHeight))
    await frames(page)
    assert.equal(await focusedTitle(page), 'Artist 0002')
    await page.getByRole('button', { name: 'Artist 0149', exact: true }).waitFor()

    // So does a rename form, with what was typed.
    await scroller(page).evaluate((el) => (el.scrollTop = 0))
    await frames(page)
    await page.getByRole('button', { name: 'Rename Artist 0001' }).click()
    const field = page.getByRole('textbox', { name: 'New name for Artist 0001' })
    await field.fill('Artist One')
    await scroller(page).evaluate((el) => (el.scrollTop = el.scrollHeight))
    await frames(page)
    await page.getByRole('button', { name: 'Artist 0149', exact: true }).waitFor()
    assert.equal(await field.inputValue(), 'Artist One')
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'New name for Artist 0001')
    await page.keyboard.press('Escape')
    await field.waitFor({ state: 'detached' })

    // A delete question taller than a row keeps its room while scrolled away,
    // and the rows after it stand below it, not under it.
    await page.setViewportSize({ width: 600, height: 740 })
    await page.getByRole('button', { name: 'Albums' }).click()
    await until(page, () => document.querySelector('section li')?.getAttribute('aria-setsize') === '150')
    await page.getByRole('button', { name: 'More for Album 0001' }).click()
    await page.getByRole('menuitem', { name: 'Delete from the Viroziv…' }).click()
    const question = page.getByRole('group', { name: /^Delete the album “Album 0001”/ })
    await question.waitFor()
    const room = await page.locator('.windowed-rows').evaluate((el) => el.offsetHeight)
    assert.ok(room > 150 * 48, 'the question is taller than a row')
    await scroller(page).evaluate((el) => (el.scrollTop = el.scrollHeight))
    await frames(page)
    await page.getByRole('button', { name: 'Album 0149', exact: true }).waitFor()
    assert.equal(await page.locator('.windowed-rows').evaluate((el) => el.offsetHeight), room, 'the list keeps the question’s room')
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Cancel')
    await scroller(page).evaluate((el) => (el.scrollTop = 0))
    await frames(page)
    const asked = await question.evaluate((el) => el.closest('li').getBoundingClientRect().bottom)
    const next = await page.getByRole('button', { name: 'Album 0002', exact: true }).evaluate((el) => el.closest('li').getBoundingClientRect().top)
    assert.equal(Math.round(next), Math.round(asked))
    await ui.close()
  })

  it('holds a bounded number of rows in a long playlist and a long history', async () => {
    const tracks = Array.from({ length: 3000 }, (_, i) => ({ id: 2000000 + i, kind: 'track', name: `Song ${i}`, artist: 'Mara', album: null, count: null }))
    const ui = await open('playlists', {
      replies: {
        viroziv_playlists: [{ id: 4000001, kind: 'playlist', name: 'All', artist: null, album: null, count: 3000 }],
        viroziv_presets: [],
        viroziv_playlist_tracks: tracks,
      },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'All', exact: true }).click()
    await until(page, () => document.querySelector('section li')?.getAttribute('aria-setsize') === '3000')
    assert.ok((await held(page)) <= BOUND)
    await scroller(page).evaluate((el) => (el.scrollTop = el.scrollHeight))
    await page.getByRole('button', { name: 'Take Song 2999 out of All' }).waitFor({ state: 'attached' })
    await ui.close()

    const now = Date.UTC(2026, 11, 26, 12, 0)
    const plays = Array.from({ length: 500 }, (_, i) => ({ at: now - i * 60000, track: `Song ${i}`, artist: 'Mara', album: 'Tides', source: 'Library' }))
    const history = await open('history', { clock: { time: now }, replies: { helix_history: plays } })
    await history.page.clock.runFor(500)
    await history.page.getByRole('heading', { name: 'Today' }).waitFor()
    assert.equal(await loaded(history.page), 500)
    assert.ok((await held(history.page)) <= BOUND)
    await history.close()
  })

  // A C.UTF-8 system reaches WebKit's page as en-US-u-va-posix: the same times as en-US.
  it('gives every history time one line in the en-US, en-GB and C locales', async () => {
    const now = Date.UTC(2026, 11, 26, 12, 0)
    // Morning and evening, with the widest digits.
    const plays = [20, 8, 0].map((h) => ({ at: Date.UTC(2026, 11, 26, h, 8) + 60000, track: 'Blue Hour', artist: 'Mara', album: 'Tides', source: 'Library' }))
    for (const locale of ['en-US', 'en-GB', 'en-US-u-va-posix']) {
      const ui = await open('history', { locale, timezoneId: 'UTC', clock: { time: now }, replies: { helix_history: plays } })
      const { page } = ui
      await page.clock.runFor(500)
      await page.getByRole('heading', { name: 'Today' }).waitFor()
      const times = await page.locator('.history-clock').evaluateAll((els) =>
        els.map((el) => {
          // One line box per distinct top of the text's own boxes.
          const text = document.createRange()
          text.selectNodeContents(el)
          const lines = new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size
          return { text: el.textContent.replace(/\s/g, ' '), lines, fits: el.parentElement.scrollWidth <= el.parentElement.clientWidth }
        }),
      )
      const expected = locale === 'en-GB' ? ['20:09', '08:09', '00:09'] : ['08:09 PM', '08:09 AM', '12:09 AM']
      assert.deepEqual(
        times,
        expected.map((text) => ({ text, lines: 1, fits: true })),
        locale,
      )
      if (locale === 'en-US') await ui.shots('history', 'en-US')
      await ui.close()
    }
  })
})

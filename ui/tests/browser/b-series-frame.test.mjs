// The library, playlists and history panes in the frame's library column.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, until, useHarness } from './harness.mjs'

const harness = useHarness()
const item = (id, kind, name, over = {}) => ({ id, kind, name, artist: null, album: null, count: null, ...over })
const replies = {
  helix_history: [{ at: Date.now() - 60000, track: 'Blue Hour', artist: 'Mara', album: 'Tides', source: 'Library' }],
  helix_hello: 'Viroziv B3 1.7',
  app_updates_enabled: false,
  app_update_stalled: null,
  viroziv_album_art: null,
  // Artists by the page: Mara, then 249 more.
  viroziv_search: (args) =>
    Array.from({ length: Math.max(0, Math.min(args.count, 250 - args.offset)) }, (_, i) => {
      const n = args.offset + i
      return { id: 3000001 + n, kind: 'artist', name: n === 0 ? 'Mara' : `Artist ${n}`, artist: null, album: null, count: null }
    }),
  viroziv_playlists: [item(4000001, 'playlist', 'Road', { count: 1 })],
  viroziv_presets: [],
  viroziv_playlist_tracks: [item(2000001, 'track', 'Blue Hour', { artist: 'Mara' })],
}
const gone = (page) => until(page, () => !document.querySelector('.opening'), undefined, { timeout: 20000, what: 'the opening to end' })

describe('B-series panes in the frame', () => {
  it('shows the library, finds into its search, and words the filter by the open playlist', async () => {
    const ui = await harness.openPage({ snapshot: connected(bSeriesStatus()), replies })
    const { page } = ui
    await gone(page)
    await page.getByRole('tab', { name: 'Library' }).click()
    const library = page.getByRole('tabpanel', { name: 'Library' })
    await library.getByRole('button', { name: 'Mara', exact: true }).waitFor()
    // Unscrolled, the first page is all it asks for: the end of 200 rows is far below the column's edge.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 300)))
    assert.deepEqual((await ui.args('viroziv_search')).map((a) => a.offset), [0])
    // The next page comes as the list nears its end in the window's column.
    // The page holds only the rows near view: the view moves down until row 151 is in it.
    await until(page, () => {
      const rows = document.querySelectorAll('section[aria-label="Library"] li')
      const last = rows[rows.length - 1]
      last.scrollIntoView({ block: 'nearest' })
      return Number(last.getAttribute('aria-posinset')) >= 151
    })
    await page.locator('section[aria-label="Library"] li[aria-posinset="151"]').scrollIntoViewIfNeeded()
    await until(page, () => document.querySelector('section[aria-label="Library"] li')?.getAttribute('aria-setsize') === '250', undefined, { what: 'the second page' })
    assert.deepEqual((await ui.args('viroziv_search')).map((a) => a.offset), [0, 200])
    // The pane's own list scrolled: its header stays in the column's view.
    const head = await library.getByRole('searchbox', { name: 'Search artists' }).boundingBox()
    const column = await library.boundingBox()
    assert.ok(head.y >= column.y, `the search box stands at ${head.y}, the column starts at ${column.y}`)
    await page.keyboard.press('Control+f')
    await until(page, () => document.activeElement?.getAttribute('aria-label') === 'Search artists')
    await ui.shots('frame', 'library')

    // Seven pills leave no room for the box at this width: its button opens it over the row,
    // and both are worded by the open playlist.
    await page.getByRole('tab', { name: 'Playlists' }).click()
    await page.getByRole('button', { name: 'Filter playlists' }).click()
    const filter = page.getByRole('textbox', { name: 'Filter playlists' })
    await filter.fill('ro')
    await page.getByRole('button', { name: 'Road', exact: true }).click()
    await page.getByRole('button', { name: 'Filter this playlist' }).click()
    assert.equal(await page.getByRole('textbox', { name: 'Filter this playlist' }).inputValue(), '')
    await page.getByRole('button', { name: 'Take Blue Hour out of Road' }).waitFor()
    await ui.shots('frame', 'playlist')

    await page.getByRole('tab', { name: 'History' }).click()
    await page.getByRole('heading', { name: 'Today' }).waitFor()
    await page.getByRole('button', { name: 'Play Blue Hour again' }).waitFor()
    await ui.shots('frame', 'history')
    await ui.close()
  })
})

// The B-series library and playlists panes and the history list on the
// component page, with the real store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, helixStatus, pngBytes, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const quiet = { helix_history: [], helix_hello: 'Viroziv B3 1.7', viroziv_album_art: reply.reject({ code: 'http', message: 'none' }) }

function open(scene, { status = bSeriesStatus(), replies = {}, query = '', ...rest } = {}) {
  return harness.openPage({
    snapshot: connected(status),
    replies: { ...quiet, ...replies },
    path: `/?scene=${scene}${query}`,
    ...rest,
  })
}

const item = (id, kind, name, over = {}) => ({ id, kind, name, artist: null, album: null, count: null, ...over })
const artists = (from, n) => Array.from({ length: n }, (_, i) => item(3000000 + from + i, 'artist', `Artist ${String(from + i).padStart(3, '0')}`))
// Rows loaded into a list, whether or not the page holds them all.
const loadedIs = (n) => Number(document.querySelector('section li[aria-setsize]')?.getAttribute('aria-setsize') ?? 0) === n
const rowNames = (page) => page.locator('section li .pane-name').evaluateAll((els) => els.map((e) => e.textContent.trim()))
const calls = (page, name) => until(page, (n) => window.__fake.calls.filter((c) => c.name === n).length, name, { what: name })
const count = (page, name) => page.evaluate((n) => window.__fake.calls.filter((c) => c.name === n).length, name)
const settle = (ms = 50) => new Promise((r) => setTimeout(r, ms))
// Measured once its opening motion is over.
const still = (locator) => locator.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)))
const noticeIs = (page, text) => until(page, (t) => document.querySelector('[data-testid="notice"]').textContent === t, text, { what: `the notice ${text}` })

describe('library pane', () => {
  it('pages by 200 as the list scrolls, and a short page completes it', async () => {
    // Pages by offset: 200 artists, then 150 more.
    const search = (args) => {
      const total = 350
      const n = Math.max(0, Math.min(args.count, total - args.offset))
      return Array.from({ length: n }, (_, i) => ({
        id: 3000000 + args.offset + i, kind: 'artist', name: `Artist ${String(args.offset + i).padStart(3, '0')}`, artist: null, album: null, count: null,
      }))
    }
    const ui = await open('library', { replies: { viroziv_search: search } })
    const { page } = ui
    await until(page, loadedIs, 200, { what: '200 rows' })
    assert.deepEqual(await ui.args('viroziv_search'), [{ kind: 'artists', text: '', offset: 0, count: 200 }])
    assert.equal(await page.getByRole('group', { name: 'Browse by' }).getByRole('button', { name: 'Artists' }).getAttribute('aria-pressed'), 'true')
    await page.getByRole('searchbox', { name: 'Search artists' }).waitFor()
    await ui.shots('library', 'artists')

    await page.locator('.pane-list').evaluate((el) => el.scrollTo({ top: el.scrollHeight }))
    await until(page, loadedIs, 350, { what: '350 rows' })
    assert.deepEqual((await ui.args('viroziv_search')).map((a) => a.offset), [0, 200])
    await page.locator('.pane-list').evaluate((el) => el.scrollTo({ top: el.scrollHeight }))
    await settle(200)
    assert.equal(await count(page, 'viroziv_search'), 2, 'a complete list asks for nothing more')
    await ui.close()
  })

  it('stops at a full page that brings no new ids', async () => {
    const ui = await open('library', { replies: { viroziv_search: artists(0, 200) } })
    const { page } = ui
    await until(page, loadedIs, 200)
    for (let i = 0; i < 3; i++) {
      await page.locator('.pane-list').evaluate((el) => el.scrollTo({ top: el.scrollHeight }))
      await settle(100)
    }
    assert.equal(await count(page, 'viroziv_search'), 2)
    assert.equal(await page.evaluate(loadedIs, 200), true)
    await ui.close()
  })

  it('searches once after typing stops, drops a stale reply and says when nothing matches', async () => {
    const search = (args, kit) => {
      if (args.text === 'a') return kit.delay(600, [{ id: 3000001, kind: 'artist', name: 'Stale', artist: null, album: null, count: null }])
      if (args.text === 'abc' && args.kind === 'artists') return [{ id: 3000002, kind: 'artist', name: 'Abc Fresh', artist: null, album: null, count: null }]
      return []
    }
    const ui = await open('library', { replies: { viroziv_search: search } })
    const { page } = ui
    await calls(page, 'viroziv_search')
    const box = page.locator('input[type=search]')
    assert.equal(await box.getAttribute('aria-label'), 'Search artists')
    await box.fill('a')
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_search').length === 2)
    await box.pressSequentially('bc', { delay: 60 })
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_search').length === 3)
    // The stale reply has come by now (on a slow machine, once it has settled).
    await settle(800)
    await until(page, () => window.__fake.calls.find((c) => c.name === 'viroziv_search' && c.args.text === 'a')?.end != null)
    assert.deepEqual((await ui.args('viroziv_search')).map((a) => a.text), ['', 'a', 'abc'])
    assert.deepEqual(await rowNames(page), ['Abc Fresh'])

    await page.getByRole('button', { name: 'Tracks' }).click()
    await page.getByText('Nothing matches “abc”.', { exact: true }).waitFor()
    assert.deepEqual((await ui.args('viroziv_search')).at(-1), { kind: 'tracks', text: 'abc', offset: 0, count: 200 })
    assert.equal(await box.getAttribute('placeholder'), 'Search tracks')
    await ui.close()
  })

  it('drills down to an artist’s albums and an album’s tracks, shows the cover larger and plays', async () => {
    const status = bSeriesStatus({ playing: true, track: 'Blue Hour', album: 'Tides', artist: 'Mara' })
    const ui = await open('library', {
      status,
      replies: {
        viroziv_search: [item(3000001, 'artist', 'Mara')],
        viroziv_artist_albums: [item(1000001, 'album', 'Tides', { artist: null })],
        viroziv_album_tracks: [item(2000001, 'track', 'Blue Hour', { artist: 'Mara', album: 'Tides' }), item(2000002, 'track', 'Low Sun', { artist: 'Mara', album: 'Tides' })],
        viroziv_album_art: reply.bytes(pngBytes([40, 90, 200])),
        viroziv_play_item: null,
      },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Mara', exact: true }).click()
    const bar = page.getByRole('navigation', { name: 'Where you are' })
    await bar.getByRole('button', { name: 'Play artist' }).waitFor()
    assert.deepEqual(await ui.args('viroziv_artist_albums'), [{ artist: 3000001 }])
    assert.equal(await page.getByRole('button', { name: 'Artists' }).getAttribute('aria-pressed'), 'false')

    await page.locator('section li').getByRole('button', { name: 'Tides', exact: true }).click()
    await until(page, () => document.querySelectorAll('section li').length === 2)
    assert.deepEqual(await ui.args('viroziv_album_tracks'), [{ album: 1000001 }])
    assert.deepEqual(await bar.locator('.pane-crumb').allTextContents(), ['Mara', 'Tides'])
    await page.getByRole('heading', { name: 'Tides' }).waitFor()
    assert.equal(await page.locator('.album-head p').textContent(), 'Mara', 'the nearest artist in the trail')
    const playing = page.locator('section li').filter({ hasText: 'Blue Hour' })
    assert.equal(await playing.locator('.eq-bars.active').count(), 1)

    const cover = page.getByRole('button', { name: 'Show the cover of Tides larger' })
    await cover.waitFor()
    await ui.shots('library', 'album')
    await cover.click()
    const dialog = page.getByRole('dialog', { name: 'The cover of Tides' })
    await dialog.waitFor()
    await ui.shots('library', 'cover')
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'detached' })

    await page.locator('section li .pane-row-main').filter({ hasText: 'Low Sun' }).click()
    await bar.getByRole('button', { name: 'Play album' }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_play_item').length === 2)
    assert.deepEqual(await ui.args('viroziv_play_item'), [{ id: 2000002 }, { id: 1000001 }])

    await bar.getByRole('button', { name: 'Back' }).click()
    await bar.getByRole('button', { name: 'Play artist' }).waitFor()
    assert.equal(await count(page, 'viroziv_artist_albums'), 2, 'every trail change reloads')
    await ui.close()
  })

  it('renames in place: an album to a new artist only moves it, an empty name is refused', async () => {
    const albums = [item(1000001, 'album', 'Tides', { artist: 'Mara' }), item(1000002, 'album', 'Sea', { artist: 'Mara' })]
    const ui = await open('library', { replies: { viroziv_search: albums, viroziv_move_album: null, viroziv_rename: null } })
    const { page } = ui
    await page.getByRole('button', { name: 'Albums' }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_search').length === 2)
    await page.getByRole('button', { name: 'Rename Tides' }).click()
    const name = page.getByRole('textbox', { name: 'New name for Tides' })
    assert.equal(await name.evaluate((el) => [el.selectionStart, el.selectionEnd, el.maxLength].join()), '0,5,200')
    await ui.shots('library', 'rename')
    const artist = page.getByRole('textbox', { name: 'Artist' })
    await artist.fill('   ')
    await page.getByRole('button', { name: 'Save' }).click()
    await noticeIs(page, "A name can't be empty.")

    await artist.fill(' Mara Lind ')
    await page.getByRole('button', { name: 'Save' }).click()
    await name.waitFor({ state: 'detached' })
    assert.deepEqual(await ui.args('viroziv_move_album'), [{ album: 1000001, artist: 'Mara Lind' }])
    assert.equal(await count(page, 'viroziv_rename'), 0)
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_search').length === 3)

    await page.getByRole('button', { name: 'Rename Sea' }).click()
    await page.keyboard.press('Escape')
    await page.getByRole('textbox', { name: 'New name for Sea' }).waitFor({ state: 'detached' })
    await ui.close()
  })

  it('deletes from the menu by keyboard after asking, and a failed delete keeps the row', async () => {
    const tracks = [item(2000001, 'track', 'Blue Hour', { artist: 'Mara', album: 'Tides' })]
    const ui = await open('library', {
      replies: { viroziv_search: tracks, viroziv_delete_item: reply.reject({ code: 'invalid', message: 'Wait for the rip to finish before deleting anything.' }) },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Tracks' }).click()
    await page.getByText('Mara · Tides', { exact: true }).waitFor()
    const more = page.getByRole('button', { name: 'More for Blue Hour' })
    await more.focus()
    await page.keyboard.press('Enter')
    const menu = page.getByRole('menu')
    await menu.waitFor()
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), ['Play now', 'Add to queue', 'Add to playlist', 'Delete from the Viroziv…'])
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Play now')
    await page.keyboard.press('ArrowUp')
    await page.keyboard.press('Enter')
    const question = 'Delete the track “Blue Hour” from the Viroziv? Its files are removed from the disk, and this can\'t be undone.'
    await page.getByText(question, { exact: true }).waitFor()
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel')
    await ui.shots('library', 'confirm-delete')
    await page.keyboard.press('Escape')
    await page.getByText(question, { exact: true }).waitFor({ state: 'detached' })

    await more.click()
    await menu.getByRole('menuitem', { name: 'Delete from the Viroziv…' }).click()
    const searches = await count(page, 'viroziv_search')
    await page.getByRole('button', { name: 'Delete', exact: true }).click()
    await noticeIs(page, 'Wait for the rip to finish before deleting anything.')
    assert.deepEqual(await ui.args('viroziv_delete_item'), [{ id: 2000001, name: 'Blue Hour' }])
    await until(page, (n) => window.__fake.calls.filter((c) => c.name === 'viroziv_search').length === n + 1, searches)
    assert.deepEqual(await rowNames(page), ['Blue Hour'])

    await ui.reply('viroziv_delete_item', null)
    await more.click()
    await menu.getByRole('menuitem', { name: 'Delete from the Viroziv…' }).click()
    await page.getByRole('button', { name: 'Delete', exact: true }).click()
    await noticeIs(page, '“Blue Hour” is deleted.')
    await ui.close()
  })

  it('hides renaming and deleting while a rip runs', async () => {
    const ui = await open('library', { query: '&ripping', replies: { viroziv_search: [item(1000001, 'album', 'Tides')] } })
    const { page } = ui
    await page.getByRole('button', { name: 'More for Tides' }).click()
    assert.deepEqual(await page.getByRole('menu').getByRole('menuitem').allTextContents(), ['Play now', 'Add to queue', 'Add to playlist'])
    assert.equal(await page.getByRole('button', { name: 'Rename Tides' }).count(), 0)
    await ui.close()
  })

  it('adds to a playlist, new or listed; a B2 has no queue; a low row opens upwards', async () => {
    const tracks = Array.from({ length: 30 }, (_, i) => item(2000000 + i, 'track', `Song ${i}`))
    const ui = await open('library', {
      viewport: { width: 980, height: 600 },
      replies: {
        helix_hello: 'Viroziv B2 1.7',
        viroziv_search: tracks,
        viroziv_playlists: (args, kit) =>
          kit.delay(150, [
            { id: 4000002, kind: 'playlist', name: 'Road 10', artist: null, album: null, count: 12 },
            { id: 4000000, kind: 'playlist', name: 'Queue', artist: null, album: null, count: 3 },
            { id: 4000001, kind: 'playlist', name: 'Road 9', artist: null, album: null, count: null },
          ]),
        viroziv_add_to_playlist: null,
        viroziv_new_playlist: (args) => ({ id: 4000007, kind: 'playlist', name: args.name.trim(), artist: null, album: null, count: 0 }),
      },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Tracks' }).click()
    await page.getByRole('button', { name: 'More for Song 0' }).click()
    const menu = page.getByRole('menu')
    await calls(page, 'helix_hello')
    await settle()
    await until(page, () => document.querySelectorAll('[role="menu"] [role="menuitem"]').length >= 3).catch(() => {})
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), ['Play now', 'Add to playlist', 'Delete from the Viroziv…'])
    await still(menu)
    const top = await page.getByRole('button', { name: 'More for Song 0' }).boundingBox()
    const below = await menu.boundingBox()
    assert.equal(Math.round(below.y), Math.round(top.y + top.height + 6), 'a high row opens downwards')
    assert.equal(Math.round(below.x + below.width), Math.round(top.x + top.width))

    await menu.getByRole('menuitem', { name: 'Add to playlist' }).click()
    await menu.getByText('Looking…', { exact: true }).waitFor()
    await menu.getByRole('menuitem', { name: 'Road 9' }).waitFor()
    assert.deepEqual((await menu.getByRole('menuitem').allTextContents()).map((t) => t.trim()), ['Add to playlist', 'Road 9', 'Road 1012', 'New playlist…'])
    await ui.shots('library', 'menu-playlists')
    await menu.getByRole('menuitem', { name: 'Road 10' }).click()
    await noticeIs(page, '“Song 0” added to Road 10.')
    assert.deepEqual(await ui.args('viroziv_add_to_playlist'), [{ id: 2000000, playlist: 4000002 }])
    await menu.waitFor({ state: 'detached' })

    // Escape closes the form before the menu.
    await page.getByRole('button', { name: 'More for Song 1', exact: true }).click()
    await menu.getByRole('menuitem', { name: 'Add to playlist' }).click()
    await menu.getByRole('menuitem', { name: 'New playlist…' }).click()
    const field = menu.getByRole('textbox', { name: "New playlist's name" })
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), "New playlist's name")
    assert.equal(await menu.getByRole('button', { name: 'Add' }).isDisabled(), true)
    await page.keyboard.press('Escape')
    await field.waitFor({ state: 'detached' })
    await menu.waitFor()
    await menu.getByRole('menuitem', { name: 'New playlist…' }).click()
    await field.fill(' Drive ')
    await page.keyboard.press('Enter')
    await noticeIs(page, '“Song 1” added to Drive.')
    assert.deepEqual(await ui.args('viroziv_new_playlist'), [{ name: 'Drive' }])
    assert.deepEqual((await ui.args('viroziv_add_to_playlist')).at(-1), { id: 2000001, playlist: 4000007 })
    assert.equal(await count(page, 'helix_hello'), 1, 'asked once per unit')

    // A row low in the window: the menu stands above its button, 8 px inside the window at most.
    const low = page.getByRole('button', { name: 'More for Song 9', exact: true })
    await low.scrollIntoViewIfNeeded()
    const button = await low.boundingBox()
    assert.ok(button.y + button.height > 600 * 0.6)
    await low.click()
    await still(menu)
    const above = await menu.boundingBox()
    assert.equal(Math.round(above.y + above.height), Math.round(button.y - 6))
    assert.ok(above.y >= 8)
    await page.mouse.click(20, 20)
    await menu.waitFor({ state: 'detached' })
    await ui.close()
  })
})

const PLAYLISTS = [
  item(4000002, 'playlist', 'Road 10', { count: 2 }),
  item(4000001, 'playlist', 'Road 9', { count: 3 }),
  item(4000003, 'playlist', 'evening', { count: 0 }),
]
const TRACKS = [
  item(2000001, 'track', 'Blue Hour', { artist: 'Mara' }),
  item(2000005, 'track', 'Low Sun', { artist: 'Ines' }),
  item(2000001, 'track', 'Blue Hour', { artist: 'Mara' }),
]
const PRESETS = [item(6000000, 'preset', 'Radio One'), item(6000001, 'preset', ''), item(6000002, 'preset', 'Jazz FM')]

describe('playlists pane', () => {
  it('lists playlists in natural order with the named presets, filters and opens one', async () => {
    const ui = await open('playlists', {
      status: bSeriesStatus({ station: 'Jazz FM', source: 'Internet Radio', playing: true }),
      replies: { viroziv_playlists: PLAYLISTS, viroziv_presets: PRESETS, viroziv_playlist_tracks: TRACKS, viroziv_play_item: null, viroziv_play_playlist_from: null },
    })
    const { page } = ui
    await page.getByRole('heading', { name: 'Radio presets' }).waitFor()
    assert.deepEqual(await rowNames(page), ['evening', 'Road 9', 'Road 10'])
    const presets = page.locator('section button').filter({ has: page.locator('svg') }).filter({ hasText: /Radio One|Jazz FM/ })
    assert.deepEqual(await presets.allTextContents(), ['Radio One', 'Jazz FM'])
    assert.match(await page.getByRole('button', { name: 'Jazz FM' }).getAttribute('class'), /text-accent/)
    await ui.shots('playlists', 'overview')

    await page.evaluate(() => (window.__kit.state.filter = 'road'))
    await until(page, () => document.querySelectorAll('section li').length === 2)
    assert.equal(await page.getByRole('heading', { name: 'Radio presets' }).count(), 0)
    await page.evaluate(() => (window.__kit.state.filter = 'zzz'))
    await page.getByText('No playlist matches “zzz”.', { exact: true }).waitFor()
    await page.evaluate(() => (window.__kit.state.filter = 'road'))

    await page.getByRole('button', { name: 'Play Road 9' }).click()
    await page.getByRole('button', { name: 'Road 9', exact: true }).click()
    await page.getByRole('button', { name: 'Play playlist' }).waitFor()
    assert.equal(await page.evaluate(() => window.__kit.state.filter), '', 'opening clears the filter')
    assert.equal(await page.evaluate(() => window.__kit.state.open), true, 'the frame hears that a playlist is open')
    assert.deepEqual(await ui.args('viroziv_playlist_tracks'), [{ playlist: 4000001 }])
    await until(page, () => document.querySelectorAll('section li').length === 3)
    await ui.shots('playlists', 'open')

    await page.evaluate(() => (window.__kit.state.filter = 'ines'))
    await until(page, () => document.querySelectorAll('section li').length === 1)
    await page.locator('section li .pane-row-main').filter({ hasText: 'Low Sun' }).click()
    await page.evaluate(() => (window.__kit.state.filter = 'nothing'))
    await page.getByText('No track matches “nothing”.', { exact: true }).waitFor()
    await page.getByRole('button', { name: 'Play playlist' }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_play_item').length === 2)
    assert.deepEqual(await ui.args('viroziv_play_item'), [{ id: 4000001 }, { id: 4000001 }])
    assert.deepEqual(await ui.args('viroziv_play_playlist_from'), [{ playlist: 4000001, track: 2000005 }])

    await page.getByRole('button', { name: 'Back' }).click()
    await page.getByRole('heading', { name: 'Playlists' }).waitFor()
    assert.equal(await page.evaluate(() => window.__kit.state.filter), '')
    await ui.close()
  })

  it('takes a track out by its place, once while busy, and reloads even when it fails', async () => {
    const ui = await open('playlists', {
      replies: {
        viroziv_playlists: PLAYLISTS,
        viroziv_presets: [item(6000000, 'preset', '')],
        viroziv_playlist_tracks: TRACKS,
        viroziv_remove_from_playlist: (args, kit) =>
          kit.delay(100, kit.reject({ code: 'invalid', message: 'The playlist has changed since it was opened. Open it again and try once more.' })),
      },
    })
    const { page } = ui
    await page.getByRole('heading', { name: 'Playlists' }).waitFor()
    await settle(100)
    assert.equal(await page.getByRole('heading', { name: 'Radio presets' }).count(), 0, 'unnamed presets are never listed')
    await page.getByRole('button', { name: 'Road 10', exact: true }).click()
    await until(page, () => document.querySelectorAll('section li').length === 3)
    const second = page.locator('section li').nth(2).getByRole('button', { name: 'Take Blue Hour out of Road 10' })
    await second.dblclick()
    await noticeIs(page, 'The playlist has changed since it was opened. Open it again and try once more.')
    assert.deepEqual(await ui.args('viroziv_remove_from_playlist'), [{ playlist: 4000002, place: 2, track: 2000001 }])
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_playlist_tracks').length === 2)
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_playlists').length === 2)
    await ui.close()
  })

  it('makes, renames and deletes playlists', async () => {
    const ui = await open('playlists', {
      replies: {
        viroziv_playlists: PLAYLISTS,
        viroziv_presets: [],
        viroziv_new_playlist: (args) => ({ id: 4000009, kind: 'playlist', name: args.name, artist: null, album: null, count: 0 }),
        viroziv_rename: null,
        viroziv_delete_playlist: null,
      },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'New playlist' }).click()
    const field = page.getByRole('textbox', { name: "New playlist's name" })
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), "New playlist's name")
    assert.equal(await page.getByRole('button', { name: 'Make' }).isDisabled(), true)
    await ui.shots('playlists', 'new')
    await page.keyboard.press('Escape')
    await field.waitFor({ state: 'detached' })
    await page.getByRole('button', { name: 'New playlist' }).click()
    await field.fill('  Night  ')
    await page.getByRole('button', { name: 'Make' }).click()
    await field.waitFor({ state: 'detached' })
    assert.deepEqual(await ui.args('viroziv_new_playlist'), [{ name: 'Night' }])
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_playlists').length === 2)

    await page.getByRole('button', { name: 'Rename evening' }).click()
    await page.getByRole('textbox', { name: 'New name for evening' }).fill('Evening')
    await page.getByRole('button', { name: 'Save' }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_playlists').length === 3)
    assert.deepEqual(await ui.args('viroziv_rename'), [{ id: 4000003, name: 'Evening' }])

    await page.getByRole('button', { name: 'Delete Road 9' }).click()
    await page.getByText('Delete the playlist “Road 9”? Its tracks stay in the library.', { exact: true }).waitFor()
    await page.getByRole('button', { name: 'Delete', exact: true }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_playlists').length === 4)
    assert.deepEqual(await ui.args('viroziv_delete_playlist'), [{ playlist: 4000001, name: 'Road 9' }])
    await ui.close()
  })

  it('says when there are no playlists, and when an open one is empty', async () => {
    const ui = await open('playlists', { replies: { viroziv_playlists: reply.reject({ code: 'timeout', message: 'The Viroziv took too long to answer.' }), viroziv_presets: [] } })
    await ui.page.getByText('No playlists.', { exact: true }).waitFor()
    await ui.shots('playlists', 'none')
    await ui.reply('viroziv_playlists', PLAYLISTS)
    await ui.reply('viroziv_playlist_tracks', [])
    await ui.close()
  })
})

// Noon on Saturday 26 December 2026 in London.
const NOW = Date.UTC(2026, 11, 26, 12, 0)
const at = (day, h, m) => Date.UTC(2026, 11, day, h, m)
const playOf = (over) => ({ at: at(26, 9, 5), track: 'Blue Hour', artist: 'Mara', album: 'Tides', source: 'Library', ...over })

describe('history list', () => {
  it('groups by day, newest first; replays a library track found by title and menus it', async () => {
    const plays = [
      playOf({ at: at(26, 0, 1), track: '03. Blue Hour [live]' }),
      playOf({ at: at(25, 23, 59), track: 'Morning Show', artist: null, album: null, source: 'Internet Radio' }),
      playOf({ at: at(25, 20, 0), track: 'Gone Song', artist: 'Nobody', album: null }),
    ]
    const search = (args) =>
      args.kind === 'tracks' && args.text === 'Blue Hour [live]'
        ? [
            { id: 2000001, kind: 'track', name: 'Blue Hour', artist: 'Mara', album: 'Other', count: null },
            { id: 2000002, kind: 'track', name: 'Blue Hour', artist: 'Mara', album: 'Tides', count: null },
          ]
        : []
    const ui = await open('history', {
      clock: { time: NOW },
      replies: { helix_history: plays, viroziv_search: search, viroziv_play_item: null, helix_clear_history: null },
    })
    const { page } = ui
    await page.clock.runFor(500)
    await page.getByRole('heading', { name: 'Today' }).waitFor()
    assert.deepEqual(await page.locator('section h2').allTextContents(), ['Today', 'Friday 25 December'])
    assert.deepEqual(await page.locator('.history-clock').allTextContents(), ['00:01', '23:59', '20:00'])
    assert.equal(await page.getByText('Internet Radio', { exact: true }).count(), 1, 'the source stands in for artist and album')
    await ui.shots('history', 'b-series')

    assert.equal(await page.getByRole('button', { name: 'Play Morning Show again' }).count(), 0)
    assert.equal(await page.getByRole('button', { name: 'More for Morning Show' }).count(), 0)
    await page.getByRole('button', { name: 'Play 03. Blue Hour [live] again' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'viroziv_play_item'))
    assert.deepEqual(await ui.args('viroziv_play_item'), [{ id: 2000002 }])

    await page.getByRole('button', { name: 'Play Gone Song again' }).click()
    await noticeIs(page, 'Dorvane couldn’t find “Gone Song” in the library.'.replace('’', "'"))
    assert.equal(await count(page, 'viroziv_play_item'), 1)
    await page.getByRole('button', { name: 'More for Gone Song' }).click()
    await settle(100)
    assert.equal(await page.getByRole('menu').count(), 0, 'nothing found keeps the menu shut')

    await page.getByRole('button', { name: 'Clear history' }).click()
    await page.getByText('Nothing played yet', { exact: true }).waitFor()
    await page.getByText('Tracks are noted here as the Viroziv plays them, while this app is running.', { exact: true }).waitFor()
    await ui.shots('history', 'empty')
    await ui.close()
  })

  it('on a Helix replays only a CD title on the disc now in the unit', async () => {
    const plays = [playOf({ track: 'Night Drive', source: 'CD' }), playOf({ track: 'Not Here', source: 'CD' }), playOf({ track: 'Blue Hour', source: 'SD' })]
    const ui = await open('history', {
      status: helixStatus({ cdReady: true }),
      replies: { helix_history: plays, helix_tracks: ['Intro', 'Night Drive'], helix_settings: [], helix_play_track: null },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Play Night Drive again' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_play_track'))
    assert.deepEqual(await ui.args('helix_play_track'), [{ index: 1 }])
    assert.equal(await page.getByRole('button', { name: /again/ }).count(), 1)
    assert.equal(await page.getByRole('button', { name: /More for/ }).count(), 0)
    await ui.close()
  })
})

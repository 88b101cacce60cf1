// Covers, web pictures and downloads in the browser: the shared picture
// components on the component page, with the real store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { connected, helixStatus, pngBytes, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const card = connected(helixStatus({ sdMounted: true }))
const quiet = { helix_settings: [], helix_files: [], helix_history: [] }

function open(scene, { replies = {}, query = '', ...rest } = {}) {
  return harness.openPage({ snapshot: card, replies: { ...quiet, ...replies }, path: `/?scene=${scene}${query}`, ...rest })
}

// Folder rows whose box comes within `margin` px of the scroller's visible part.
function rowsNearView(page, margin) {
  return page.evaluate((margin) => {
    const scroller = document.querySelector('[data-testid="scroller"]').getBoundingClientRect()
    return [...document.querySelectorAll('[data-row]')]
      .filter((row) => {
        const r = row.getBoundingClientRect()
        return r.bottom > scroller.top - margin && r.top < scroller.bottom + margin
      })
      .map((row) => row.dataset.row)
  }, margin)
}

const folderOf = (args) => args.path.replace(/\/(art|cover)\.jpg$/, '')

describe('folder covers', () => {
  it('asks only for the folders that come near view, never more than two at a time', async () => {
    const ui = await open('folders', {
      replies: { helix_art: reply.delay(60, reply.bytes(pngBytes())) },
    })
    const { page } = ui
    const scroller = page.getByTestId('scroller')
    // Rows well inside the 100 px must be asked for; rows beyond it must not.
    const near = new Set()
    const within = new Set()
    const look = async () => {
      for (const row of await rowsNearView(page, 90)) near.add(row)
      for (const row of await rowsNearView(page, 110)) within.add(row)
      await until(
        page,
        (rows) => rows.every((row) => window.__fake.calls.some((c) => c.args.path === `${row}/art.jpg` && c.end !== null)),
        [...near],
        { what: 'the covers near view' },
      )
    }
    await look()
    for (const top of [1200, 1260, 6000, 14400 - 400]) {
      await scroller.evaluate((el, y) => (el.scrollTop = y), top)
      await page.waitForTimeout(50)
      await look()
    }
    const asked = (await ui.args('helix_art')).map(folderOf)
    assert.deepEqual([...near].filter((row) => !asked.includes(row)), [], 'rows near view that were not asked for')
    assert.deepEqual(asked.filter((row) => !within.has(row)), [], 'rows asked for that never came near view')
    assert.equal(new Set(asked).size, asked.length, 'each folder asked once')
    assert.equal(await ui.maxInFlight('helix_art'), 2)
    assert.equal(await page.locator('[data-row] img[src^="blob:"]').count(), asked.length)
    await ui.shots('kit-folder-covers', 'scrolled')
    await ui.close()
  })

  it('falls back to cover.jpg, and asks a folder with neither only once', async () => {
    const ui = await open('folders', {
      query: '&count=3',
      replies: {
        helix_art: (args, kit) =>
          args.path === '/sdcard/F1/cover.jpg' || args.path === '/sdcard/F2/art.jpg'
            ? kit.bytes([137, 80, 78, 71, 13, 10, 26, 10])
            : kit.reject({ code: 'http', message: 'The Helix answered 404.' }),
      },
    })
    const { page } = ui
    await until(page, () => document.querySelectorAll('[data-row] img').length === 2, undefined, { what: 'two covers' })
    const covered = await page.locator('[data-row]:has(img)').evaluateAll((rows) => rows.map((r) => r.dataset.row))
    assert.deepEqual(covered, ['/sdcard/F1', '/sdcard/F2'])
    // Shown again (a new list of the same folders), nothing is asked anew.
    await page.evaluate(() => {
      window.__kit.state.count = 0
    })
    await page.evaluate(() => {
      window.__kit.state.count = 3
    })
    await page.waitForTimeout(200)
    assert.deepEqual((await ui.args('helix_art')).sort((a, b) => a.path.localeCompare(b.path)), [
      { path: '/sdcard/F0/art.jpg' },
      { path: '/sdcard/F0/cover.jpg' },
      { path: '/sdcard/F1/art.jpg' },
      { path: '/sdcard/F1/cover.jpg' },
      { path: '/sdcard/F2/art.jpg' },
    ])
    assert.equal(await page.getByTestId('notice').innerText(), '')
    await ui.close()
  })
})

describe('album covers', () => {
  it('pushes out the first of 201 albums, and fetches it anew when it is shown again', async () => {
    const ui = await open('albums', {
      snapshot: connected({ ...helixStatus(), family: 'bSeries' }),
      query: '&count=201',
      viewport: { width: 980, height: 740 },
      replies: { viroziv_album_art: reply.delay(10, reply.bytes(pngBytes([40, 90, 200]))) },
    })
    const { page } = ui
    await until(page, () => document.querySelectorAll('img').length === 201, undefined, { what: '201 covers' })
    assert.equal(await ui.maxInFlight('viroziv_album_art'), 2)
    // The first album asked for was pushed out by the 201st; the last one is kept.
    const order = (await ui.args('viroziv_album_art')).map((a) => a.album - 1000000)
    for (const ids of [[], [order[0]], [], [order.at(-1)]]) {
      await page.evaluate((list) => (window.__kit.state.ids = list), ids)
      if (ids.length) await page.locator('img').waitFor()
    }
    const asked = (await ui.args('viroziv_album_art')).map((a) => a.album - 1000000)
    assert.deepEqual(
      [asked.filter((id) => id === order[0]).length, asked.filter((id) => id === order.at(-1)).length, asked.length],
      [2, 1, 202],
    )
    await ui.close()
  })
})

describe('web pictures', () => {
  it('reports a failed picture and fetches it again the next time it is needed', async () => {
    const ui = await open('web', {
      query: `&src=${encodeURIComponent('https://logo.example/jazz.png')}`,
      replies: {
        web_image: (args, kit) => (kit.n === 1 ? kit.reject({ code: 'invalid', message: 'No picture there.' }) : kit.bytes([137, 80, 78, 71, 13, 10, 26, 10])),
      },
    })
    const { page } = ui
    await until(page, () => document.querySelector('[data-testid="errors"]').textContent === '1', undefined, { what: 'the error' })
    assert.equal(await page.locator('img').count(), 0)
    await page.evaluate(() => {
      window.__kit.state.src = 'https://logo.example/other.png'
    })
    await page.evaluate(() => {
      window.__kit.state.src = 'https://logo.example/jazz.png'
    })
    await page.locator('img[alt="Logo"][src^="blob:"]').waitFor()
    assert.deepEqual((await ui.args('web_image')).map((a) => a.url), [
      'https://logo.example/jazz.png',
      'https://logo.example/other.png',
      'https://logo.example/jazz.png',
    ])
    assert.equal(await page.getByTestId('notice').innerText(), '')
    await ui.close()
  })
})

describe('saving', () => {
  const five = ['1 One.flac', '2 Two.flac', '3 Three.flac', '4 Four.flac', '5 Five.flac'].map((name) => ({ name, kind: 'file' }))

  it('saves one file and says so', async () => {
    const ui = await open('save', { replies: { helix_choose_file: '/home/me/Music/03 Song.flac', helix_download: 4096 } })
    await ui.page.getByRole('button', { name: 'Save file' }).click()
    await ui.page.getByTestId('notice').getByText('Saved 03 Song.').waitFor()
    assert.deepEqual(await ui.args('helix_download'), [{ path: '/sdcard/Live/03 Song.flac', dest: '/home/me/Music/03 Song.flac' }])
    await ui.close()
  })

  it('saves a folder one file at a time and stops at the first failure', async () => {
    const ui = await open('save', {
      clock: true,
      replies: {
        helix_files: [{ name: 'Sub', kind: 'folder' }, { name: 'cover.jpg', kind: 'file' }, ...five],
        helix_choose_folder: '/home/me/Music',
        helix_download: (args, kit) =>
          kit.delay(1000, kit.n === 3 ? kit.reject({ code: 'invalid', message: "Couldn't save the file: No space left on device" }) : 1024),
      },
    })
    const { page } = ui
    await page.getByRole('button', { name: 'Save folder' }).click()
    const progress = []
    for (let i = 0; i < 3; i++) {
      await until(page, (n) => window.__fake.calls.filter((c) => c.name === 'helix_download').length === n, i + 1)
      progress.push(await page.getByTestId('saving').innerText())
      assert.equal(await page.getByRole('button', { name: 'Save folder' }).isDisabled(), true)
      await page.clock.runFor(1000)
    }
    assert.deepEqual(progress, ['0 of 5: 1 One.flac', '1 of 5: 2 Two.flac', '2 of 5: 3 Three.flac'])
    await page.getByTestId('notice').getByText('Saved 2 of 5 from Live.').waitFor()
    assert.deepEqual((await ui.args('helix_download')).map((a) => a.dest), [
      '/home/me/Music/Live/1 One.flac',
      '/home/me/Music/Live/2 Two.flac',
      '/home/me/Music/Live/3 Three.flac',
    ])
    assert.equal(await page.getByTestId('saving').innerText(), '')
    await ui.close()
  })
})

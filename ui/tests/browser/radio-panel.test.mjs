// The radio panel on the component page, for both families, with the real
// store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, helixStatus, pngBytes, radioItem, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const quiet = { helix_settings: [], helix_history: [], helix_files: [], helix_tracks: [] }

function open({ status, replies = {}, ...rest }) {
  return harness.openPage({ snapshot: connected(status), replies: { ...quiet, ...replies }, path: '/?scene=radio', ...rest })
}
const panel = (page) => page.getByRole('region', { name: 'Radio' })
// A row's own button (its accessible name also holds the description).
const row = (page, name) => page.locator(`.pane-row-main[title="${name}"]`)
const count = async (ui, name) => (await ui.calls(name)).length

const TOP = [
  radioItem('Local', { kind: 'folder' }),
  radioItem('Jazz FM', { desc: 'Smooth jazz from London', logo: 'https://logos.example/jazz.png' }),
  radioItem('Talk One', { desc: 'News and talk' }),
]

describe('radio panel on a Helix', () => {
  it('opens on Browse without favourites, and browses, plays and adds', async () => {
    const status = helixStatus({ breadcrumbs: 'Internet Radio', station: 'Talk One' })
    const ui = await open({
      status,
      replies: {
        helix_radio_top: TOP,
        helix_radio_open: [radioItem('Leeds', { kind: 'folder' })],
        helix_radio_play_listed: null,
        helix_radio_act: null,
        web_image: reply.bytes(pngBytes()),
      },
    })
    const { page } = ui
    const tabs = panel(page).getByRole('tablist', { name: 'Radio' })
    assert.deepEqual(await tabs.getByRole('tab').allInnerTexts(), ['Favourites', 'Browse', 'Search'])
    assert.equal(await tabs.getByRole('tab', { name: 'Browse' }).getAttribute('aria-selected'), 'true')
    await row(page, 'Jazz FM').waitFor()
    assert.equal(await count(ui, 'helix_radio_top'), 1)
    const bar = page.getByRole('navigation', { name: 'Where you are' })
    assert.equal(await bar.getByRole('button', { name: 'Up a level' }).isDisabled(), true)
    assert.equal(await bar.getByRole('button', { name: 'Back to the top' }).isDisabled(), true)
    await page.getByText('Smooth jazz from London', { exact: true }).waitFor()
    await page.locator('li img[src^="blob:"]').waitFor()
    assert.match(await row(page, 'Talk One').getAttribute('class'), /text-accent/)
    await ui.shots('radio', 'browse')

    const add = page.getByRole('button', { name: 'Add Jazz FM to favourites' })
    assert.equal(await add.getAttribute('title'), 'Add to favourites')
    await add.click()
    await until(page, () => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.trim() === 'Favourites')
    assert.deepEqual(await ui.args('helix_radio_act'), [{ act: 'addBrowsed', index: 1 }])

    await tabs.getByRole('tab', { name: 'Browse' }).click()
    await row(page, 'Talk One').click()
    await page.getByText('Starting… a station takes about 25 seconds', { exact: true }).waitFor()
    assert.deepEqual(await ui.args('helix_radio_play_listed'), [{ index: 2 }])
    await row(page, 'Local').click()
    await row(page, 'Leeds').waitFor()
    assert.deepEqual(await ui.args('helix_radio_open'), [{ index: 0 }])
    await ui.push(connected({ ...status, breadcrumbs: 'Internet Radio > Local ' }))
    assert.deepEqual(await bar.locator('.pane-crumb').allInnerTexts(), ['Internet Radio', 'Local'])
    await bar.getByRole('button', { name: 'Up a level' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_radio_back'))
    await ui.close()
  })

  it('asks twice before removing a favourite', async () => {
    const favourites = [radioItem('Jazz FM'), radioItem('Talk One')]
    const ui = await open({ status: helixStatus({ favourites }), clock: true, replies: { helix_radio_act: null } })
    const { page } = ui
    await row(page, 'Talk One').waitFor()
    assert.equal(await count(ui, 'helix_radio_top'), 0)
    await page.getByRole('button', { name: 'Remove Talk One from favourites' }).click()
    const confirm = page.getByRole('button', { name: 'Confirm removing Talk One' })
    assert.equal((await confirm.innerText()).trim(), 'Remove')
    await ui.shots('radio', 'favourites-armed')
    await page.clock.runFor(3000)
    await page.getByRole('button', { name: 'Remove Talk One from favourites' }).waitFor()
    assert.equal(await count(ui, 'helix_radio_act'), 0)

    // A status that changes something else (a new title, the volume) keeps it armed;
    // a changed list of favourites disarms it.
    await page.getByRole('button', { name: 'Remove Talk One from favourites' }).click()
    await ui.push(connected(helixStatus({ favourites, volume: 31, track: 'News at ten' })))
    await page.clock.runFor(1500)
    await confirm.waitFor()
    await ui.push(connected(helixStatus({ favourites: [radioItem('Talk One'), radioItem('Jazz FM')] })))
    await until(page, () => document.querySelector('.pane-row-main')?.title === 'Talk One')
    assert.equal(await page.locator('[aria-label^="Confirm removing"]').count(), 0)
    await ui.push(connected(helixStatus({ favourites })))
    await until(page, () => document.querySelector('.pane-row-main')?.title === 'Jazz FM')

    await page.getByRole('button', { name: 'Remove Talk One from favourites' }).click()
    await page.clock.runFor(1400)
    await ui.push(connected(helixStatus({ favourites, volume: 32, track: 'Weather' })))
    await page.clock.runFor(1500)
    await confirm.click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_radio_act'))
    assert.deepEqual(await ui.args('helix_radio_act'), [{ act: 'deleteFavourite', index: 1 }])
    await ui.close()
  })

  it('says how to add favourites when there are none', async () => {
    const ui = await open({ status: helixStatus(), replies: { helix_radio_top: TOP } })
    const { page } = ui
    await page.getByRole('tab', { name: 'Favourites' }).click()
    await page.getByText('No favourites yet', { exact: true }).waitFor()
    const text = await page.locator('.pane-state p').nth(1).innerText()
    assert.equal(text.replace(/\s+/g, ' ').trim(), 'Use beside a station in Browse or Search to add it here.')
    await ui.close()
  })

  it('searches only for text, and keeps the results when a later search fails', async () => {
    const ui = await open({
      status: helixStatus(),
      replies: {
        helix_radio_top: TOP,
        helix_radio_search: (args, kit) =>
          kit.n === 1
            ? kit.delay(200, [{ name: 'Jazz FM', desc: 'Smooth', logo: 'https://logos.example/bad.png', kind: 'station' }])
            : kit.n === 2
              ? kit.reject({ code: 'timeout', message: 'The Helix took too long to answer.' })
              : [],
        helix_radio_act: null,
        web_image: reply.reject({ code: 'invalid', message: 'That picture could not be shown.' }),
      },
    })
    const { page } = ui
    // Arrow keys move between the views.
    await page.getByRole('tab', { name: 'Browse' }).focus()
    await page.keyboard.press('ArrowRight')
    const field = page.getByRole('searchbox', { name: 'Search for a station' })
    await page.getByText('Search thousands of stations by name, place or style.', { exact: true }).waitFor()
    assert.equal(await field.getAttribute('placeholder'), 'Search for a station, then press Return')
    assert.equal(await field.getAttribute('maxlength'), '100')
    await field.fill('   ')
    await field.press('Enter')
    await field.fill(' jazz ')
    await field.press('Enter')
    await page.getByText('Searching…', { exact: true }).waitFor()
    await row(page, 'Jazz FM').waitFor()
    assert.deepEqual(await ui.args('helix_radio_search'), [{ text: ' jazz ' }])
    // The logo failed: the row falls back to its icon and is not asked for again.
    await until(page, () => window.__fake.calls.some((c) => c.name === 'web_image' && c.end !== null))
    assert.equal(await page.locator('li img').count(), 0)

    await field.fill('news')
    await field.press('Enter')
    await until(page, () => document.querySelector('[role="alert"], [data-testid="notice"]')?.textContent.includes('too long'))
    await row(page, 'Jazz FM').waitFor()
    await page.getByRole('tab', { name: 'Browse' }).click()
    await page.getByRole('tab', { name: 'Search' }).click()
    await page.getByRole('button', { name: 'Add Jazz FM to favourites' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_radio_act'))
    assert.deepEqual(await ui.args('helix_radio_act'), [{ act: 'addResult', index: 0 }])
    await page.getByRole('tab', { name: 'Search' }).click()
    assert.deepEqual((await ui.args('web_image')).filter((a) => a.url.includes('bad')).length, 1)
    await ui.shots('radio', 'search')

    await field.fill('nothing')
    await field.press('Enter')
    await page.getByText('No stations found.', { exact: true }).waitFor()
    await ui.close()
  })
})

describe('radio panel on a B-series unit', () => {
  const empty = (n) => Array.from({ length: n }, (_, i) => ({ id: 100 + i, kind: 'preset', name: '', artist: null, album: null, count: null }))

  it('leaves empty presets for Browse, and saves a station into a slot', async () => {
    const ui = await open({
      status: bSeriesStatus({ radio: true, breadcrumbs: 'Stations' }),
      replies: {
        viroziv_presets: (args, kit) => {
          const slots = Array.from({ length: 6 }, (_, i) => ({ id: 100 + i, kind: 'preset', name: '', artist: null, album: null, count: null }))
          if (kit.n > 1) slots[0].name = 'Jazz FM'
          return slots
        },
        helix_radio_top: TOP,
        viroziv_save_preset: null,
        viroziv_play_item: null,
      },
    })
    const { page } = ui
    const tabs = page.getByRole('tablist', { name: 'Radio' })
    assert.deepEqual(await tabs.getByRole('tab').allInnerTexts(), ['Presets', 'Browse', 'Search'])
    await until(page, () => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.trim() === 'Browse')
    const plus = page.getByRole('button', { name: 'Save Jazz FM to a preset' })
    assert.equal(await plus.getAttribute('title'), 'Save to a preset')
    assert.equal(await plus.getAttribute('aria-expanded'), 'false')

    // Opened and closed from the keyboard; the focus comes back to the button.
    await plus.focus()
    await page.keyboard.press('Enter')
    const picker = page.getByRole('group', { name: 'Save Jazz FM to a preset' })
    await picker.waitFor()
    assert.equal(await plus.getAttribute('aria-expanded'), 'true')
    assert.equal(await page.evaluate(() => document.activeElement.title), 'An empty preset')
    assert.deepEqual(await picker.locator('.preset-slot').first().innerText().then((t) => t.split(/\s+/)), ['1', 'Empty'])
    await ui.shots('radio', 'preset-picker')
    await page.keyboard.press('Escape')
    await picker.waitFor({ state: 'detached' })
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Save Jazz FM to a preset')
    await plus.click()
    await picker.waitFor()
    await plus.click()
    await picker.waitFor({ state: 'detached' })

    await plus.click()
    await picker.locator('.preset-slot').first().click()
    await page.getByText('Jazz FM saved to preset 1.', { exact: true }).waitFor()
    assert.deepEqual(await ui.args('viroziv_save_preset'), [{ fromSearch: false, index: 1, slot: 0 }])
    await until(page, () => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.trim() === 'Presets')
    assert.equal(await count(ui, 'viroziv_presets'), 2)
    assert.deepEqual(await page.locator('.radio-slot').allInnerTexts(), ['1', '2', '3', '4', '5', '6'])
    assert.equal(await page.getByRole('button', { name: 'Empty' }).first().isDisabled(), true)
    await ui.shots('radio', 'presets')
    await row(page, 'Jazz FM').click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'viroziv_play_item'))
    assert.deepEqual(await ui.args('viroziv_play_item'), [{ id: 100 }])
    await ui.close()
  })

  it('tells how to fill the presets when none has a name', async () => {
    const ui = await open({
      status: bSeriesStatus({ radio: true }),
      replies: {
        viroziv_presets: empty(4),
        helix_radio_top: TOP,
        helix_radio_search: [{ name: 'Jazz FM', desc: null, logo: null, kind: 'station' }],
        viroziv_save_preset: null,
      },
    })
    const { page } = ui
    await until(page, () => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.trim() === 'Browse')
    await page.getByRole('tab', { name: 'Presets' }).click()
    await page.getByText('No presets yet', { exact: true }).waitFor()
    const text = await page.locator('.pane-state p').nth(1).innerText()
    assert.equal(text.replace(/\s+/g, ' ').trim(), 'Use beside a station in Browse or Search to save it here.')

    // A search result is saved from the search list.
    await page.getByRole('tab', { name: 'Search' }).click()
    const field = page.getByRole('searchbox', { name: 'Search for a station' })
    await field.fill('jazz')
    await field.press('Enter')
    await page.getByRole('button', { name: 'Save Jazz FM to a preset' }).click()
    await page.getByRole('group', { name: 'Save Jazz FM to a preset' }).locator('.preset-slot').nth(2).click()
    await page.getByText('Jazz FM saved to preset 3.', { exact: true }).waitFor()
    assert.deepEqual(await ui.args('viroziv_save_preset'), [{ fromSearch: true, index: 0, slot: 2 }])
    await ui.close()
  })
})

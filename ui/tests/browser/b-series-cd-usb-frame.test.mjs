// The B-series CD and USB panes in the page's own frame: its tabs mount them,
// and the frame's filter box is the USB pane's filter, cleared as a folder opens.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, until, useHarness } from './harness.mjs'

const harness = useHarness()
const gone = (page) => until(page, () => !document.querySelector('.opening'), undefined, { timeout: 20000, what: 'the opening to end' })

describe('B-series panes in the frame', () => {
  it('shows the disc pane on the CD tab and the drives on the USB tab', async () => {
    const ui = await harness.openPage({
      snapshot: connected(bSeriesStatus({ raw: { background: 'idle', cdstatus: 'No disc' } })),
      replies: {
        helix_hello: 'Viroziv B2',
        viroziv_usb_folder: (args) => ({ '/usba': ['x'], '/usbc': [{ name: 'Music', folder: true }], '/usbc/Music': [{ name: 'Live', folder: true }] })[args.path] ?? [],
        viroziv_search: [],
      },
    })
    const { page } = ui
    await gone(page)
    await page.getByRole('tab', { name: 'CD' }).click()
    await page.getByText('Put a CD in the Viroziv and it will appear here.', { exact: true }).waitFor()

    await page.getByRole('tab', { name: 'USB' }).click()
    await until(page, () => document.querySelectorAll('section[aria-label="USB"] li').length === 2, undefined, { what: 'both drives' })
    // Beside seven pills the box opens from its button.
    const opener = page.getByRole('button', { name: 'Filter this folder' })
    await opener.click()
    const box = page.getByRole('textbox', { name: 'Filter this folder' })
    assert.equal(await box.getAttribute('placeholder'), 'Filter this folder')
    await box.fill('usb c')
    await until(page, () => document.querySelectorAll('section[aria-label="USB"] li').length === 1, undefined, { what: 'the filtered drive' })
    await page.getByRole('button', { name: 'USB C', exact: true }).click()
    await page.getByRole('button', { name: 'Music', exact: true }).click()
    await page.getByRole('button', { name: 'Live', exact: true }).waitFor()
    // The button would name a text it still filters by.
    assert.equal(await opener.getAttribute('title'), 'Filter this folder')
    await ui.shots('b-series-panes', 'usb')
    await ui.close()
  })

  it('holds Settings’ disk rescan back while the unit rips', async () => {
    const ripping = connected(bSeriesStatus({ cdReady: true, raw: { background: 'idle', cdstatus: 'Ripping track 4' } }))
    const ui = await harness.openPage({ snapshot: ripping, replies: {
      helix_hello: 'Viroziv B2',
      viroziv_cd_matches: [],
      viroziv_disc_lookup: [],
      viroziv_unit_log: [],
      viroziv_unit_info: { version: '1.7', tracks: 10, albums: 1, artists: 1, formats: [], capacityGb: null, usedGb: null, usbTracks: null, usbAlbums: null, usbArtists: null, raw: {} },
    } })
    const { page } = ui
    await gone(page)
    await page.getByRole('tab', { name: 'Settings' }).click()
    await page.getByText('Wait for the rip to finish to rescan.', { exact: true }).waitFor()
    assert.equal(await page.getByRole('button', { name: 'Rescan the disk' }).isDisabled(), true)
    await ui.push(connected(bSeriesStatus({ cdReady: true, raw: { background: 'idle', cdstatus: 'Ready' } })))
    await until(page, () => !document.body.innerText.includes('Wait for the rip to finish to rescan.'), undefined, { what: 'the rip to end' })
    await ui.close()
  })
})

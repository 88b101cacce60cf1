// The B-series USB pane on the component page, with the real store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bSeriesStatus, connected, reply, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })

const unit = (background = 'idle') => connected(bSeriesStatus({ raw: { background, cdstatus: 'No disc' } }))
const MUSIC = [
  { name: 'Live 10', folder: true },
  { name: 'Live 2', folder: true },
  { name: '01 Intro.flac', folder: false },
  { name: 'cover.jpg', folder: false },
  { name: '.Trashes', folder: true },
]

// listDir answers by path: `folders` maps a path to its entries or to a rejection.
function open({ folders = {}, hello = 'Viroziv B2 1.7', snapshot = unit(), replies = {}, ...rest } = {}) {
  return harness.openPage({
    snapshot,
    replies: {
      helix_hello: hello,
      viroziv_usb_folder: new Function('args', 'kit', `const f = ${JSON.stringify(folders)}[args.path];
        if (f === undefined) return [];
        return f.reject ? kit.reject(f.reject) : f;`),
      viroziv_usb_import: null,
      ...replies,
    },
    path: '/?scene=usb',
    ...rest,
  })
}
const pane = (page) => page.getByRole('region', { name: 'USB' })
const place = (page) => page.getByTestId('usb-place').textContent()
const rowNames = (page) => pane(page).locator('li .pane-name').allTextContents()
const up = (page) => pane(page).getByRole('button', { name: 'Up one folder' })
const refused = { reject: { code: 'unreachable', message: 'The Viroziv did not answer.' } }

describe('B-series USB pane', () => {
  it('lists both drives, opens one, and imports a folder and a file', async () => {
    const ui = await open({ folders: { '/usba': [{ name: 'Music', folder: true }], '/usbc': [{ name: 'x.mp3', folder: false }], '/usba/Music': MUSIC } })
    const { page } = ui
    await until(page, () => document.querySelectorAll('section li').length === 2, undefined, { what: 'two drives' })
    assert.deepEqual(await rowNames(page), ['USB A', 'USB C'])
    assert.equal(await place(page), 'USB drives')
    assert.equal(await up(page).isDisabled(), true)
    assert.deepEqual((await ui.args('viroziv_usb_folder')).map((a) => a.path).sort(), ['/usba', '/usbc'])
    await ui.shots('usb', 'drives')

    await pane(page).getByRole('button', { name: 'USB A', exact: true }).click()
    await pane(page).getByRole('button', { name: 'Music', exact: true }).click()
    await until(page, () => document.querySelectorAll('section li').length === 3, undefined, { what: 'the folder' })
    assert.deepEqual(await rowNames(page), ['Live 2', 'Live 10', '01 Intro.flac'])
    assert.equal(await place(page), 'USB A / Music')
    assert.equal(await pane(page).getByRole('button', { name: '01 Intro.flac', exact: true }).count(), 0)
    await ui.shots('usb', 'folder')

    await pane(page).getByRole('button', { name: 'Import Live 2' }).click()
    await until(page, (t) => document.querySelector('[data-testid="notice"]').textContent === t,
      "Importing Live 2 onto the Viroziv. Its library updates when it's done.")
    await pane(page).getByRole('button', { name: 'Import 01 Intro.flac' }).click()
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'viroziv_usb_import').length === 2)
    assert.deepEqual(await ui.args('viroziv_usb_import'), [{ path: '/usba/Music/Live 2' }, { path: '/usba/Music/01 Intro.flac' }])
    assert.equal(await pane(page).getByRole('button', { name: 'Import 01 Intro.flac' }).getAttribute('title'), 'Import onto the Viroziv')

    // The filter is shared with the frame's box and cleared whenever a folder opens.
    await page.evaluate(() => (window.__kit.state.filter = 'zz'))
    await pane(page).getByText('Nothing here matches “zz”.', { exact: true }).waitFor()
    await up(page).click()
    await until(page, () => document.querySelector('[data-testid="usb-place"]').textContent === 'USB A')
    assert.equal(await page.evaluate(() => window.__kit.state.filter), '')
    await up(page).click()
    await until(page, () => document.querySelector('[data-testid="usb-place"]').textContent === 'USB drives')
    await ui.close()
  })

  it('goes straight into the only drive, named after a B3, and stays in it', async () => {
    const ui = await open({ hello: 'Viroziv B3 2.0', folders: { '/usbc': [{ name: 'Albums', folder: true }] } })
    const { page } = ui
    await until(page, () => document.querySelector('[data-testid="usb-place"]').textContent === 'USB B')
    assert.deepEqual(await rowNames(page), ['Albums'])
    assert.equal(await up(page).isDisabled(), true)
    await ui.close()
  })

  it('names the other port in words when the unit is neither a B2 nor a B3', async () => {
    const ui = await open({ hello: 'Viroziv', folders: {} })
    await pane(ui.page).getByText('No USB drive', { exact: true }).waitFor()
    await pane(ui.page).getByText('Plug a FAT32 drive into USB A or the other USB port to import its music.', { exact: true }).waitFor()
    await ui.shots('usb', 'no-drive')
    await ui.close()
  })

  it('says it could not read the drives, and tries again', async () => {
    const ui = await open({ folders: { '/usba': refused, '/usbc': refused } })
    const { page } = ui
    await pane(page).getByText('Couldn’t read the USB drives', { exact: true }).waitFor()
    await ui.shots('usb', 'failed')
    await ui.reply('viroziv_usb_folder', (args) => (args.path === '/usba' ? [{ name: 'Back', folder: true }] : []))
    await pane(page).getByRole('button', { name: 'Try again' }).click()
    await until(page, () => document.querySelector('[data-testid="usb-place"]').textContent === 'USB A')
    assert.deepEqual(await rowNames(page), ['Back'])
    await ui.close()
  })

  it('counts one drive’s failure as no drive when the other answers', async () => {
    const ui = await open({ folders: { '/usba': refused, '/usbc': [{ name: 'Pop', folder: true }] } })
    await until(ui.page, () => document.querySelector('[data-testid="usb-place"]').textContent === 'USB C')
    await ui.close()
  })

  it('says a folder could not be read, and that an empty one is empty', async () => {
    const ui = await open({
      folders: { '/usba': [{ name: 'Bad', folder: true }, { name: 'Empty', folder: true }], '/usbc': [{ name: 'x', folder: true }], '/usba/Bad': refused },
    })
    const { page } = ui
    await pane(page).getByRole('button', { name: 'USB A', exact: true }).click()
    await pane(page).getByRole('button', { name: 'Bad', exact: true }).click()
    await pane(page).getByText('Couldn’t read this folder', { exact: true }).waitFor()
    await up(page).click()
    await pane(page).getByRole('button', { name: 'Empty', exact: true }).click()
    await pane(page).getByText('This folder is empty', { exact: true }).waitFor()
    await ui.close()
  })

  it('drops a folder’s reply once another folder opened', async () => {
    const ui = await open({ folders: { '/usba': [{ name: 'Slow', folder: true }, { name: 'Fast', folder: true }], '/usbc': [{ name: 'x', folder: true }] } })
    const { page } = ui
    await pane(page).getByRole('button', { name: 'USB A', exact: true }).click()
    await ui.reply('viroziv_usb_folder', (args, kit) =>
      args.path === '/usba/Slow'
        ? kit.delay(300, [{ name: 'Stale', folder: false }])
        : args.path === '/usba'
          ? [{ name: 'Slow', folder: true }, { name: 'Fast', folder: true }]
          : [{ name: 'Fresh', folder: false }])
    await pane(page).getByRole('button', { name: 'Slow', exact: true }).click()
    await up(page).click()
    await pane(page).getByRole('button', { name: 'Fast', exact: true }).click()
    await pane(page).getByText('Fresh', { exact: true }).waitFor()
    await page.waitForTimeout(400)
    assert.deepEqual(await rowNames(page), ['Fresh'])
    assert.equal(await place(page), 'USB A / Fast')
    await ui.close()
  })

  it('shows the unit scanning a drive, and lists the drives again when it is done', async () => {
    const ui = await open({ snapshot: unit('Scanning USB drive A'), folders: {} })
    const { page } = ui
    await pane(page).getByText('Scanning the USB drive', { exact: true }).waitFor()
    await pane(page).getByText('Its folders appear here when the Viroziv has finished.', { exact: true }).waitFor()
    assert.equal(await pane(page).getByText('Scanning the USB drive…').count(), 0)
    await ui.shots('usb', 'scanning')
    await ui.reply('viroziv_usb_folder', (args) => (args.path === '/usba' ? [{ name: 'New', folder: true }] : []))
    const before = (await ui.args('viroziv_usb_folder')).length
    await ui.push(unit('idle'))
    await until(page, () => document.querySelector('[data-testid="usb-place"]').textContent === 'USB A')
    assert.equal((await ui.args('viroziv_usb_folder')).length, before + 2)
    await ui.close()
  })

  it('tells of other work in a line, and takes a rip for no work of its own', async () => {
    const ui = await open({ snapshot: unit('Updating the library'), folders: { '/usba': [{ name: 'A', folder: true }], '/usbc': [{ name: 'C', folder: true }] } })
    const { page } = ui
    await pane(page).getByText('The Viroziv is busy: Updating the library', { exact: true }).waitFor()
    await ui.push(unit('Ripping CD'))
    await until(page, () => !document.querySelector('.usb-busy'))
    await ui.push(unit('scanning usb'))
    await pane(page).getByText('Scanning the USB drive…', { exact: true }).waitFor()
    await ui.shots('usb', 'busy')
    await ui.close()
  })
})

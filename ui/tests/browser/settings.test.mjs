// The Settings panel, the reference lists and the device report in the
// browser: the panel on the component page, with the real store over a fake shell.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { bSeriesStatus, connected, helixStatus, reply, ui as uiDir, until, useHarness } from './harness.mjs'

const harness = useHarness({ kit: true })
const links = JSON.parse(readFileSync(new URL('../../../config/capability.json', import.meta.url), 'utf8')).links
const SETTINGS = [
  { key: 'bass', label: 'Bass', text: 'Low tones.', value: 2, min: -10, max: 10, step: 1 },
  { key: 'treble', label: 'Treble', text: null, value: 50, min: null, max: null, step: null },
]
const MAC_AGENT = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)'
const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)'

function agent(text) {
  return (page) => page.addInitScript((t) => Object.defineProperty(Navigator.prototype, 'userAgent', { get: () => t }), text)
}

function open({ status = helixStatus(), replies = {}, userAgent = LINUX_AGENT, beforeLoad, ...rest } = {}) {
  return harness.openPage({
    snapshot: connected(status),
    replies: { helix_settings: SETTINGS, helix_history: [], viroziv_unit_info: null, viroziv_unit_log: [], ...replies },
    path: '/?scene=settings',
    beforeLoad: async (page) => {
      await agent(userAgent)(page)
      await beforeLoad?.(page)
    },
    ...rest,
  })
}

const texts = (page, selector) => page.locator(selector).allInnerTexts()

describe('the settings panel', () => {
  it('shows every section of a Helix with its texts, the Linux forms and the shortcut keys', async () => {
    const ui = await open({ status: helixStatus({ qfdMs: 12, update: 'None' }) })
    const { page } = ui
    await page.getByRole('slider', { name: 'Bass' }).waitFor()
    assert.deepEqual(await texts(page, 'h2'), ['HELIX', 'PLAYBACK', 'VISUALISER', 'THIS COMPUTER', 'CONNECTION', "WHAT'S NEW", 'KEYBOARD', 'OPEN-SOURCE SOFTWARE'])
    assert.deepEqual(await texts(page, 'dl dt'), ['Address', 'Wi-Fi', 'Firmware', 'QFD', 'Update'])
    assert.deepEqual(await texts(page, 'dl dd'), ['192.168.1.50', 'Home', '2.41', '12 ms', 'None'])
    const switches = page.getByRole('switch')
    assert.deepEqual(
      await switches.evaluateAll((all) => all.map((s) => `${s.getAttribute('aria-label')}=${s.getAttribute('aria-checked')}`)),
      [
        'Bars under the cover=true',
        'Follow the sound in the room=false',
        'Change style automatically=false',
        'Fade in when idle=true',
        'Media keys control the Helix=false',
        'Keep Dorvane in the tray when its window closes=true',
      ],
    )
    const body = await page.getByTestId('settings').innerText()
    for (const text of [
      "Uses this computer's microphone so the visualisers follow the actual sound. Off, they move by themselves: the Helix doesn't share its audio.",
      "Play, next and previous keys work from any app, and your desktop's media controls show what's playing. The keys go to whichever player played last.",
      "Its tray menu plays, skips and shows what's playing without the window. Off, closing the window quits Dorvane.",
      'The Viroziv is found automatically, even when its address changes.',
      'Or connect to an address directly:',
      'Viroziv is a registered trade mark of 3GA Limited.',
      'Version 1.0.0-beta.5',
      'Low tones.',
    ])
      assert.ok(body.includes(text), `missing: ${text}`)
    assert.deepEqual(await texts(page, 'tbody tr'), ['Space\tPlay / stop', 'Ctrl →\tNext', 'Ctrl ←\tBack', 'Ctrl ↑ ↓\tVolume', 'Ctrl F\tFilter the list', 'V\tFull-window visualiser'])
    assert.deepEqual(await page.getByRole('radiogroup', { name: 'Snippet duration' }).getByRole('radio').evaluateAll((r) => r.map((x) => x.checked)), [false, true, false])
    assert.equal(await page.locator('#stage-style option').count(), 15)
    assert.equal(await page.locator('#connect-by-address').getByRole('textbox', { name: "The Viroziv's address" }).count(), 1)
    // Changing style cycling shows its choices.
    await page.getByRole('switch', { name: 'Change style automatically' }).click()
    assert.deepEqual(await page.getByRole('radiogroup', { name: 'Change every' }).innerText().then((t) => t.split(/\s+/).join(' ')), 'Change every 15 s 30 s 1 min 2 min')
    await ui.shots('settings', 'helix')
    await ui.close()
  })

  it('on a Mac says ⌘ and leaves the tray toggle out', async () => {
    const ui = await open({ userAgent: MAC_AGENT })
    const { page } = ui
    await page.getByRole('slider', { name: 'Bass' }).waitFor()
    assert.equal(await page.getByRole('switch', { name: 'Keep Dorvane in the tray when its window closes' }).count(), 0)
    assert.equal((await texts(page, 'tbody tr'))[1], '⌘ →\tNext')
    assert.ok((await page.getByTestId('settings').innerText()).includes('While this is on they stop reaching other music players.'))
    await ui.close()
  })

  it('sends a slider once, on release, and shows the list the unit answers', async () => {
    const ui = await open({ replies: { helix_set_setting: (args) => [{ key: 'bass', label: 'Bass', text: null, value: args.value, min: -10, max: 10, step: 1 }] } })
    const { page } = ui
    const slider = page.getByRole('slider', { name: 'Bass' })
    await slider.waitFor()
    const box = await slider.boundingBox()
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
    await page.mouse.down()
    for (const f of [0.6, 0.7, 0.8, 0.9]) await page.mouse.move(box.x + box.width * f, box.y + box.height / 2)
    assert.deepEqual(await ui.args('helix_set_setting'), [])
    await page.mouse.up()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_set_setting' && c.end !== null))
    const sent = await ui.args('helix_set_setting')
    assert.equal(sent.length, 1)
    assert.equal(sent[0].key, 'bass')
    assert.ok(sent[0].value >= 7 && sent[0].value <= 9, `value ${sent[0].value}`)
    await page.getByRole('slider', { name: 'Treble' }).waitFor({ state: 'detached' })
    assert.equal(await slider.inputValue(), String(sent[0].value))
    // The keyboard sends each step.
    await slider.focus()
    await page.keyboard.press('ArrowLeft')
    await until(page, () => window.__fake.calls.filter((c) => c.name === 'helix_set_setting').length === 2)
    assert.equal((await ui.args('helix_set_setting'))[1].value, sent[0].value - 1)
    // Snippets.
    await page.getByText('8 s', { exact: true }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'helix_set_snippet'))
    assert.deepEqual(await ui.args('helix_set_snippet'), [{ seconds: 8 }])
    await ui.close()
  })

  it('keeps the media-key switch off when the desktop refuses the keys', async () => {
    const ui = await open({ replies: { helix_media_keys: reply.reject({ code: 'invalid', message: 'The media keys could not be claimed.' }) } })
    const { page } = ui
    const keys = page.getByRole('switch', { name: 'Media keys control the Helix' })
    await keys.click()
    await page.getByText('The media keys could not be claimed.').waitFor()
    assert.equal(await keys.getAttribute('aria-checked'), 'false')
    assert.deepEqual(await ui.args('helix_media_keys'), [{ enabled: true }])
    // The tray toggle calls the core and keeps what it answered.
    await ui.reply('app_keep_in_tray', null)
    await page.getByText('Keep Dorvane in the tray when its window closes').click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'app_keep_in_tray' && c.end !== null))
    assert.deepEqual(await ui.args('app_keep_in_tray'), [{ keep: false }])
    assert.equal(await page.getByRole('switch', { name: 'Keep Dorvane in the tray when its window closes' }).getAttribute('aria-checked'), 'false')
    await ui.close()
  })

  it('opens every link through the shell, only to allowed addresses', async () => {
    const ui = await open({ replies: { open_url: null } })
    const { page } = ui
    const names = ['Support Dorvane on Ko-fi', 'News on Reddit', 'Help on Discord', 'Privacy', 'Terms', 'Viroziv', 'Figtree', 'Geist Mono']
    for (const name of names) await page.getByRole('link', { name, exact: true }).click()
    await until(page, (n) => window.__fake.calls.filter((c) => c.name === 'open_url').length === n, names.length)
    assert.deepEqual(
      (await ui.args('open_url')).map((a) => a.url),
      [links.donate, links.news, links.community, links.privacy, links.terms, links.maker, links.figtreeLicence, links.geistMonoLicence],
    )
    assert.equal(page.url().endsWith('/?scene=settings'), true, 'the page did not navigate')
    await ui.close()
  })
})

describe('a B-series unit in Settings', () => {
  const info = {
    version: '4.1',
    tracks: 1,
    albums: 1,
    artists: null,
    formats: [['FLAC', 12345], ['MP3', 0]],
    capacityGb: 931.5,
    usedGb: 12.04,
    usbTracks: 0,
    usbAlbums: null,
    usbArtists: null,
    raw: { serial: 'X1' },
  }

  it('lists its information and finishes a rescan the unit never reports busy after 15 s', async () => {
    const ui = await open({ status: bSeriesStatus({ version: null }), replies: { viroziv_unit_info: info, viroziv_rescan_disk: null }, clock: true })
    const { page } = ui
    await page.clock.runFor(100)
    await page.getByRole('button', { name: 'Rescan the disk' }).waitFor()
    assert.deepEqual(await texts(page, 'dl dd'), ['192.168.1.60', '4.1', '1 track · 1 album', '12,345 FLAC', '12 GB of 931.5 GB used'])
    assert.equal(await page.getByTestId('rescan-line').innerText(), 'For music copied onto its disk over the network.')
    await ui.shots('settings', 'b-series')
    const reads = (await ui.args('viroziv_unit_info')).length
    await page.getByRole('button', { name: 'Rescan the disk' }).click()
    await page.clock.runFor(50)
    assert.equal(await page.getByTestId('rescan-line').innerText(), 'Starting…')
    assert.equal(await page.getByRole('button', { name: 'Rescan the disk' }).isDisabled(), true)
    await page.clock.runFor(14800)
    assert.equal((await ui.args('viroziv_unit_info')).length, reads)
    await page.clock.runFor(300)
    assert.equal(await page.getByTestId('rescan-line').innerText(), 'For music copied onto its disk over the network.')
    assert.equal((await ui.args('viroziv_unit_info')).length, reads + 1)
    await ui.close()
  })

  it('follows the unit busy with a rescan, and refuses one while busy or ripping', async () => {
    const ui = await open({ status: bSeriesStatus(), replies: { viroziv_unit_info: info, viroziv_rescan_disk: null } })
    const { page } = ui
    const line = page.getByTestId('rescan-line')
    await page.getByRole('button', { name: 'Rescan the disk' }).click()
    await until(page, () => document.querySelector('[data-testid="rescan-line"]').textContent === 'Starting…')
    await ui.push(connected(bSeriesStatus({ raw: { background: 'Scanning' } })))
    await until(page, () => document.querySelector('[data-testid="rescan-line"]').textContent === 'Scanning…')
    const reads = (await ui.args('viroziv_unit_info')).length
    await ui.push(connected(bSeriesStatus({ raw: { background: 'idle' } })))
    await until(page, () => document.querySelector('[data-testid="rescan-line"]').textContent === 'For music copied onto its disk over the network.')
    await until(page, (n) => window.__fake.calls.filter((c) => c.name === 'viroziv_unit_info').length === n, reads + 1)
    await ui.push(connected(bSeriesStatus({ raw: { background: ' Importing ' } })))
    await until(page, () => document.querySelector('[data-testid="rescan-line"]').textContent === 'The Viroziv is busy: Importing')
    assert.equal(await page.getByRole('button', { name: 'Rescan the disk' }).isDisabled(), true)
    await page.evaluate(() => (window.__kit.state.ripping = true))
    assert.equal(await line.innerText(), 'Wait for the rip to finish to rescan.')
    await ui.close()
  })
})

describe('the device report', () => {
  it('copies the redacted report and says so for two seconds', async () => {
    const ui = await open({
      status: helixStatus({ raw: { version: '2.41', ip: '192.168.1.50', net: { ssid: 'Home', gw: '192.168.1.1' } } }),
      replies: {
        helix_hello: 'HELIX 192.168.1.50 aa:bb:cc:dd:ee:ff',
        app_log_tail: ['[2026-12-16][10:11:12][dorvane_lib::helix::session][INFO] Connected to the Helix at 192.168.1.50.'],
      },
      clock: true,
    })
    const { page } = ui
    await ui.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: ui.origin })
    await page.clock.runFor(100)
    await page.getByRole('button', { name: 'Copy device details' }).click()
    await page.clock.runFor(50)
    await page.getByRole('button', { name: 'Copied' }).waitFor()
    const copied = await page.evaluate(() => navigator.clipboard.readText())
    assert.equal(
      copied,
      [
        'Dorvane 1.0.0-beta.5',
        'Device: Helix',
        'Search reply: HELIX <address> <mac>',
        'Firmware: 2.41',
        "Status (network names, addresses and the unit's identifiers removed):",
        JSON.stringify({ version: '2.41', net: { gw: '<address>' } }, null, 2),
        'Recent log (addresses removed):',
        '2026-12-16 10:11:12 Connected to the Helix at <address>.',
      ].join('\n'),
    )
    await page.clock.runFor(2100)
    await page.getByRole('button', { name: 'Copy device details' }).waitFor()
    await ui.close()
  })

  it('says so when the clipboard refuses', async () => {
    const ui = await open({ beforeLoad: (page) => page.addInitScript(() => { navigator.clipboard.write = () => Promise.reject(new Error('denied')) }) })
    const { page } = ui
    await page.getByRole('button', { name: 'Copy device details' }).click()
    await page.getByText('The device details could not be copied.').waitFor()
    await ui.close()
  })
})

describe('updates and the reference lists', () => {
  const releases = (n) => Array.from({ length: n }, (_, i) => ({ version: `1.0.0-beta.${n - i}`, date: '2026-12-16', notes: i ? '' : 'First **bold** line\n- one\n- <script>alert(1)</script>' }))
  const changelog = (entries) => (page) => page.route('**/changelog.json', (route) => route.fulfill({ json: entries }))

  it('lists what is new up to this version, five at a time then ten more', async () => {
    const ui = await open({ beforeLoad: changelog([{ version: '1.0.0-beta.6', date: '2027-01-01', notes: 'Later' }, ...releases(5), ...releases(11).slice(5).map((r, i) => ({ ...r, version: `0.9.${10 - i}` }))]) })
    const { page } = ui
    await page.getByRole('heading', { name: "What's new" }).waitFor()
    const rows = page.locator('[aria-labelledby="whats-new"] li > button')
    assert.deepEqual(await rows.allInnerTexts().then((t) => t.map((x) => x.replace(/\s+/g, ' ').trim())), [
      '1.0.0-beta.5 This version 16 December 2026',
      '1.0.0-beta.4 16 December 2026',
      '1.0.0-beta.3 16 December 2026',
      '1.0.0-beta.2 16 December 2026',
      '1.0.0-beta.1 16 December 2026',
    ])
    const notes = page.getByTestId('release-notes')
    assert.equal(await notes.count(), 1)
    assert.equal(await notes.locator('strong').innerText(), 'bold')
    assert.deepEqual(await notes.locator('li').allInnerTexts(), ['one', '<script>alert(1)</script>'])
    assert.equal(await notes.locator('script').count(), 0)
    await page.getByRole('button', { name: 'Show 6 older versions' }).click()
    assert.equal(await rows.count(), 11)
    await rows.nth(1).click()
    await page.getByText('No notes for this version.').waitFor()
    assert.equal(await page.getByRole('button', { name: /older version/ }).count(), 0)
    await ui.close()
  })

  it('opens the open-source list by origin, each package to its licence', async () => {
    const ui = await open()
    const { page } = ui
    const toggle = page.getByRole('button', { name: /^Show \d+ packages and their licences$/ })
    await toggle.waitFor()
    const n = Number((await toggle.innerText()).match(/\d+/)[0])
    await toggle.click()
    await page.getByRole('button', { name: `Hide ${n} packages and their licences` }).waitFor()
    const groups = await texts(page, '[aria-labelledby="open-source"] h3')
    assert.equal(groups.length, 2)
    assert.match(groups[0], /^Native core: \d+$/)
    assert.match(groups[1], /^Interface: \d+$/)
    assert.equal(Number(groups[0].split(': ')[1]) + Number(groups[1].split(': ')[1]), n)
    await page.getByRole('button', { name: /^vue 3\./ }).click()
    assert.match(await page.locator('[aria-labelledby="open-source"] pre').innerText(), /MIT License/)
    await ui.shots('settings', 'open-source')
    await ui.close()
  })

  it('shows the Updates section only when updates are enabled, with the offer, its notes and the stalled note', async () => {
    const ui = await open({ replies: { open_url: null } })
    const { page } = ui
    await page.getByRole('heading', { name: 'Keyboard' }).waitFor()
    assert.equal(await page.getByRole('heading', { name: 'Updates' }).count(), 0)
    await page.evaluate(() => {
      const state = window.__kit.state
      state.updates = {
        enabled: true,
        stage: 'idle',
        available: null,
        problem: null,
        stalledNote: null,
        checks: 0,
        installs: 0,
        async check(silent) {
          state.updates.checks++
          state.updates.silent = silent
        },
        async install() {
          state.updates.installs++
        },
      }
    })
    const line = page.getByTestId('update-line')
    assert.equal(await line.innerText(), 'Dorvane checks for a new version when it starts and every half hour.')
    await page.getByRole('button', { name: 'Check for updates' }).click()
    assert.deepEqual(await page.evaluate(() => [window.__kit.state.updates.checks, window.__kit.state.updates.silent]), [1, false])
    const set = (over) => page.evaluate((o) => Object.assign(window.__kit.state.updates, o), over)
    const cases = [
      [{ stage: 'checking' }, 'Checking…'],
      [{ stage: 'latest' }, 'You have the latest version.'],
      [{ stage: 'failed', problem: 'The feed is down.' }, 'The feed is down.'],
      [{ stage: 'installing', problem: null, available: { version: '1.0.0', notes: 'Fixes' } }, 'Installing Dorvane 1.0.0. Dorvane will restart when it is done.'],
      [{ stage: 'available' }, 'Dorvane 1.0.0 is available.'],
    ]
    for (const [over, text] of cases) {
      await set(over)
      assert.equal(await line.innerText(), text)
    }
    await set({ problem: 'The signature did not match.', stalledNote: "It didn't install last time. Try again, or download it from the website." })
    await page.getByText('The signature did not match.').waitFor()
    assert.equal(await page.locator('[aria-labelledby="settings-updates"]').getByTestId('release-notes').innerText(), 'Fixes')
    await page.getByRole('button', { name: 'Install and restart' }).click()
    assert.equal(await page.evaluate(() => window.__kit.state.updates.installs), 1)
    await page.getByRole('link', { name: 'download it from the website' }).click()
    await until(page, () => window.__fake.calls.some((c) => c.name === 'open_url'))
    assert.deepEqual(await ui.args('open_url'), [{ url: links.download }])
    await ui.shots('settings', 'update')
    await ui.close()
  })
})

describe('the page source', () => {
  it('draws outside texts as elements only', () => {
    for (const file of ['src/components/release-notes/ReleaseNotes.vue', 'src/components/settings/SettingsView.vue'])
      assert.ok(!/v-html|innerHTML/.test(readFileSync(`${uiDir}/${file}`, 'utf8')), file)
  })
})

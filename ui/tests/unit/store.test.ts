import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createHelix } from '../../src/store/helix'
import { loadBridge } from '../../src/store/bridge'
import { bSeriesStatus, connected, helixStatus, radioItem, snapshot } from '../kit/status.mjs'
import { failure, fakeShell, memoryStorage, settle, type Reply } from './fake-shell'
import type { RadioItem, Snapshot } from '../../src/store/types'

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

async function started(replies: Record<string, Reply> = {}, first: Snapshot = connected()) {
  const fake = fakeShell({ helix_snapshot: first, helix_history: [], helix_settings: [], helix_tracks: [], helix_files: [], ...replies })
  await fake.helix.start()
  await settle()
  return fake
}

describe('start', () => {
  it('starts in the initial state: searching, nothing known', () => {
    const helix = createHelix({ loadBridge: async () => null, storage: null, root: null, setTheme: async () => {} })
    expect(helix.snapshot).toEqual(snapshot())
    expect([helix.online, helix.isHelix, helix.unitName, helix.volume, helix.path, helix.notice]).toEqual([
      false,
      true,
      'Helix',
      0,
      '/sdcard',
      null,
    ])
  })

  it('on a Helix with a disc and a card asks for exactly the snapshot, settings, tracks, folder and history', async () => {
    const fake = await started(
      { helix_settings: [], helix_tracks: ['One'], helix_files: [{ name: 'Jazz', kind: 'folder' }] },
      connected(helixStatus({ cdReady: true, sdMounted: true })),
    )
    await vi.advanceTimersByTimeAsync(400)
    expect(fake.calls).toEqual([
      { name: 'helix_snapshot', args: {} },
      { name: 'helix_settings', args: {} },
      { name: 'helix_tracks', args: {} },
      { name: 'helix_files', args: { path: '/sdcard' } },
      { name: 'helix_history', args: {} },
    ])
    expect([fake.helix.tracks, fake.helix.files]).toEqual([['One'], [{ name: 'Jazz', kind: 'folder' }]])
  })

  it('does nothing on a second start, also while the first is under way', async () => {
    const fake = fakeShell({ helix_snapshot: snapshot() })
    await Promise.all([fake.helix.start(), fake.helix.start()])
    await fake.helix.start()
    expect(fake.names()).toEqual(['helix_snapshot'])
  })

  it('lets the snapshot reply replace an event that came while it was pending', async () => {
    let answer!: (s: Snapshot) => void
    const fake = fakeShell({ helix_snapshot: () => new Promise((r) => (answer = r)) })
    const done = fake.helix.start()
    await settle()
    fake.push(snapshot({ phase: 'choosing' }))
    expect(fake.helix.snapshot.phase).toBe('choosing')
    answer(connected())
    await done
    expect(fake.helix.snapshot.phase).toBe('connected')
    fake.push(snapshot({ phase: 'reconnecting', device: connected().device, status: helixStatus() }))
    expect(fake.helix.online).toBe(false)
  })

  it('keeps its state when the snapshot call fails, and still follows events', async () => {
    const fake = fakeShell({ helix_snapshot: failure('nope') })
    await fake.helix.start()
    expect(fake.helix.snapshot.phase).toBe('searching')
    fake.push(connected())
    expect(fake.helix.online).toBe(true)
  })

  it.each([
    ['stored keepInTray false', { keepInTray: false }, {}, [['app_keep_in_tray', { keep: false }]], false],
    ['stored mediaKeys true, granted', { mediaKeys: true }, { helix_media_keys: null }, [['helix_media_keys', { enabled: true }]], true],
    ['stored mediaKeys true, refused', { mediaKeys: true }, { helix_media_keys: failure('The media keys are taken.') }, [['helix_media_keys', { enabled: true }]], false],
    ['the defaults', {}, {}, [], false],
  ])('hands the stored preferences to the core (%s)', async (_name, stored, replies, expected, mediaKeys) => {
    const storage = memoryStorage({ 'helix-prefs': JSON.stringify(stored) })
    const fake = fakeShell({ helix_snapshot: snapshot(), ...replies }, { storage })
    await fake.helix.start()
    await settle()
    expect(fake.calls.filter((c) => c.name !== 'helix_snapshot').map((c) => [c.name, c.args])).toEqual(expected)
    expect(fake.helix.prefs.mediaKeys).toBe(mediaKeys)
    if ((stored as { mediaKeys?: boolean }).mediaKeys && !mediaKeys) {
      expect(fake.helix.notice).toBe('The media keys are taken.')
      expect(JSON.parse(storage.getItem('helix-prefs')!).mediaKeys).toBe(false)
    }
  })

  it.each([
    [null, true, 'Helix'],
    [helixStatus(), true, 'Helix'],
    [bSeriesStatus(), false, 'Viroziv'],
  ])('names the unit by its family (status %#)', async (status, isHelix, unitName) => {
    const fake = await started({}, snapshot({ phase: 'connected', device: { host: 'unit-7.lan', port: 8080 }, status }))
    expect([fake.helix.isHelix, fake.helix.unitName]).toEqual([isHelix, unitName])
  })

  it.each([
    ['a Helix on radio with a station', helixStatus({ source: 'Radio', station: 'Jazz FM' }), true],
    ['a Helix on radio without a station', helixStatus({ source: 'Radio', station: null }), false],
    ['a Helix on CD with a station left over', helixStatus({ source: 'CD', station: 'Jazz FM' }), false],
    ['a B-series unit with only a track', bSeriesStatus({ source: 'Internet Radio', track: 'News' }), true],
    ['a B-series unit with a station', bSeriesStatus({ source: 'Internet Radio', station: 'Jazz FM' }), true],
    ['a B-series unit with neither', bSeriesStatus({ source: 'Internet Radio' }), false],
    ['a B-series unit saying "Radio"', bSeriesStatus({ source: 'Radio', station: 'Jazz FM' }), false],
  ])('onRadio: %s', async (_name, status, expected) => {
    const fake = await started({}, connected(status))
    expect(fake.helix.onRadio).toBe(expected)
  })

  it('tells a favourite station by its exact name', async () => {
    const fake = await started({}, connected(helixStatus({ source: 'Radio', station: 'Jazz FM', favourites: [radioItem('jazz fm')] })))
    expect(fake.helix.stationIsFavourite).toBe(false)
    fake.push(connected(helixStatus({ source: 'Radio', station: 'Jazz FM', favourites: [radioItem('News'), radioItem('Jazz FM')] })))
    expect(fake.helix.stationIsFavourite).toBe(true)
  })
})

describe('preferences', () => {
  const defaults = {
    visualiser: true,
    microphone: false,
    mediaKeys: false,
    keepInTray: true,
    stage: 'bloom',
    stageCycle: false,
    stageCycleSeconds: 30,
    idleVisualiser: true,
    appearance: 'system',
  }

  it.each([
    ['nothing stored: the defaults, written at once', undefined, defaults, JSON.stringify(defaults)],
    ['stored keys win, missing keys take defaults', '{"stage":"rain","appearance":"light"}', { ...defaults, stage: 'rain', appearance: 'light' }, '{"stage":"rain","appearance":"light"}'],
    ['unknown keys are kept', '{"later":1}', { ...defaults, later: 1 }, '{"later":1}'],
    ['text that is not JSON: defaults, left alone for now', '{"appearance": "dark"', defaults, '{"appearance": "dark"'],
    ['JSON that is no object: defaults', '[1,2]', defaults, '[1,2]'],
  ])('%s', (_name, stored, prefs, kept) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const storage = memoryStorage(stored === undefined ? {} : { 'helix-prefs': stored })
    const helix = createHelix({ loadBridge: async () => null, storage, root: null, setTheme: async () => {} })
    expect({ ...helix.prefs }).toEqual(prefs)
    expect(storage.getItem('helix-prefs')).toBe(kept)
    expect(warn).toHaveBeenCalledTimes(stored === '{"appearance": "dark"' || stored === '[1,2]' ? 1 : 0)
    warn.mockRestore()
  })

  it('writes the whole object back on any change, also over unreadable text', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const storage = memoryStorage({ 'helix-prefs': 'not json' })
    const helix = createHelix({ loadBridge: async () => null, storage, root: null, setTheme: async () => {} })
    helix.prefs.visualiser = false
    expect(storage.getItem('helix-prefs')).toBe(JSON.stringify({ ...defaults, visualiser: false }))
    helix.prefs.stageCycleSeconds = 60
    expect(JSON.parse(storage.getItem('helix-prefs')!)).toEqual({ ...defaults, visualiser: false, stageCycleSeconds: 60 })
  })

  it('sets the page theme and the window theme from the appearance, at load and on change', async () => {
    const root = { attrs: new Map<string, string>(), setAttribute(k: string, v: string) { this.attrs.set(k, v) }, removeAttribute(k: string) { this.attrs.delete(k) } }
    const themes: unknown[] = []
    const storage = memoryStorage({ 'helix-prefs': '{"appearance":"light"}' })
    const helix = createHelix({ loadBridge: async () => null, storage, root: root as unknown as Element, setTheme: async (t) => void themes.push(t) })
    const seen = [root.attrs.get('data-theme') ?? null]
    for (const word of ['dark', 'sepia', 'system', 'light']) {
      helix.prefs.appearance = word
      await nextTick()
      seen.push(root.attrs.get('data-theme') ?? null)
    }
    expect(seen).toEqual(['light', 'dark', null, null, 'light'])
    expect(themes).toEqual(['light', 'dark', null, null, 'light'])
  })

  it('ignores a window theme that fails', async () => {
    const helix = createHelix({ loadBridge: async () => null, storage: null, root: null, setTheme: () => Promise.reject('no window') })
    helix.prefs.appearance = 'dark'
    await nextTick()
    await settle()
    expect(helix.prefs.appearance).toBe('dark')
  })

  it.each([
    ['keep in tray, granted', 'setKeepInTray', false, { app_keep_in_tray: null }, 'keepInTray', false],
    ['keep in tray, refused', 'setKeepInTray', false, { app_keep_in_tray: failure('No.') }, 'keepInTray', true],
    ['media keys on, granted', 'setMediaKeys', true, { helix_media_keys: null }, 'mediaKeys', true],
    ['media keys on, refused', 'setMediaKeys', true, { helix_media_keys: failure('Taken.') }, 'mediaKeys', false],
    ['media keys off, refused', 'setMediaKeys', false, { helix_media_keys: failure('Taken.') }, 'mediaKeys', false],
  ] as const)('stores what the core took: %s', async (_name, member, value, replies, key, stored) => {
    const fake = await started(replies, snapshot())
    if (key === 'mediaKeys') fake.helix.prefs.mediaKeys = !value
    await fake.helix[member](value)
    expect(fake.helix.prefs[key]).toBe(stored)
  })
})

describe('notices and the call wrapper', () => {
  it.each([
    ['a message', { code: 'timeout', message: 'The Viroziv took too long to answer.' }, helixStatus(), 'The Viroziv took too long to answer.'],
    ['bare text from the bridge', 'Command helix_tracks not found', helixStatus(), 'Something went wrong talking to the Helix.'],
    ['an error without text, B-series', { code: 'http' }, bSeriesStatus(), 'Something went wrong talking to the Viroziv.'],
    ['a message that is no text', { code: 'http', message: 42 }, helixStatus(), 'Something went wrong talking to the Helix.'],
  ])('shows %s as an error notice and gives nothing', async (_name, error, status, text) => {
    const fake = await started({ helix_play_track: () => Promise.reject(error) }, connected(status))
    expect(await fake.helix.playTrack(3)).toBeUndefined()
    expect(fake.of('helix_play_track')).toEqual([{ index: 3 }])
    expect([fake.helix.notice, fake.helix.noticeTone]).toEqual([text, 'error'])
  })

  it('gives true for a success that carries no value, and the value otherwise', async () => {
    const fake = await started({ helix_play_track: null, viroziv_playlists: [] })
    expect(await fake.helix.playTrack(0)).toBe(true)
    expect(await fake.helix.viroziv((b) => b.playlists())).toEqual([])
    expect(fake.helix.notice).toBeNull()
  })

  it('does nothing without a bridge', async () => {
    const helix = createHelix({ loadBridge: async () => null, storage: null, root: null, setTheme: async () => {} })
    await helix.start()
    expect(await helix.playTrack(1)).toBeUndefined()
    expect(helix.notice).toBeNull()
    expect(await helix.connect('10.0.0.2')).toBe('The app is still starting.')
  })

  it.each([
    [10, 8000],
    [88, 8000],
    [89, 8010],
    [200, 18000],
  ])('keeps a notice of %i characters for %i ms', async (length, ms) => {
    const fake = await started({}, snapshot())
    fake.helix.say('x'.repeat(length), 'info')
    expect(fake.helix.noticeTone).toBe('info')
    await vi.advanceTimersByTimeAsync(ms - 1)
    expect(fake.helix.notice).not.toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(fake.helix.notice).toBeNull()
  })

  it('replaces the notice on show and its timer', async () => {
    const fake = await started({}, snapshot())
    fake.helix.say('first')
    await vi.advanceTimersByTimeAsync(7000)
    fake.helix.say('second', 'info')
    await vi.advanceTimersByTimeAsync(7000)
    expect([fake.helix.notice, fake.helix.noticeTone]).toEqual(['second', 'info'])
    fake.helix.dismissNotice()
    expect(fake.helix.notice).toBeNull()
  })

  it.each([
    ['success', null, null],
    ['a message', failure('enter the Helix\'s address, for example 192.168.1.50'), "enter the Helix's address, for example 192.168.1.50"],
    ['no message', () => Promise.reject('boom'), 'Could not connect.'],
  ])('connect by address gives its text to the form, never a notice (%s)', async (_name, reply, result) => {
    const fake = await started({ helix_connect: reply }, snapshot())
    expect(await fake.helix.connect(' 10.0.0.9:8080 ')).toBe(result)
    expect(fake.of('helix_connect')).toEqual([{ address: ' 10.0.0.9:8080 ' }])
    expect(fake.helix.notice).toBeNull()
  })

  it.each([
    ['logTail', 'app_log_tail', ['a'], []],
    ['hello', 'helix_hello', 'HELLO B3', null],
  ] as const)('%s answers quietly', async (member, command, value, otherwise) => {
    const ok = await started({ [command]: value }, snapshot())
    expect(await ok.helix[member]()).toEqual(value)
    const bad = await started({ [command]: failure('no') }, snapshot())
    expect(await bad.helix[member]()).toEqual(otherwise)
    expect(bad.helix.notice).toBeNull()
  })

  it('asks for unit information only from a B-series unit, quietly', async () => {
    const helix = await started({ viroziv_unit_info: { version: '1' } })
    expect(await helix.helix.unitInfo()).toBeNull()
    expect(helix.of('viroziv_unit_info')).toEqual([])
    const b = await started({ viroziv_unit_info: { version: '1' } }, connected(bSeriesStatus()))
    expect(await b.helix.unitInfo()).toEqual({ version: '1' })
    const bad = await started({ viroziv_unit_info: failure('no') }, connected(bSeriesStatus()))
    expect(await bad.helix.unitInfo()).toBeNull()
    expect(bad.helix.notice).toBeNull()
  })
})

describe('volume', () => {
  it('sends one value per 120 ms and holds the slider for 2 s', async () => {
    const fake = await started({ helix_set_volume: null }, connected(helixStatus({ volume: 20 })))
    expect(fake.helix.volume).toBe(20)
    for (const v of [25, 35, 45, 60]) {
      fake.helix.setVolume(v)
      await vi.advanceTimersByTimeAsync(12)
    }
    expect(fake.helix.volume).toBe(60)
    expect(fake.of('helix_set_volume')).toEqual([])
    await vi.advanceTimersByTimeAsync(120 - 48)
    expect(fake.of('helix_set_volume')).toEqual([{ volume: 60 }])
    // A status from before the drag does not pull the slider back…
    await vi.advanceTimersByTimeAsync(1000)
    fake.push(connected(helixStatus({ volume: 20 })))
    expect(fake.helix.volume).toBe(60)
    // …until 2 s after the last movement.
    await vi.advanceTimersByTimeAsync(2000 - 1000 - 120 + 36)
    expect(fake.helix.volume).toBe(20)
    expect(fake.of('helix_set_volume')).toEqual([{ volume: 60 }])
  })

  it.each([
    [0, 1],
    [-20, 1],
    [250, 100],
    [42.6, 43],
  ])('holds %d to %d', async (given, sent) => {
    const fake = await started({ helix_set_volume: null })
    fake.helix.setVolume(given)
    expect(fake.helix.volume).toBe(sent)
    await vi.advanceTimersByTimeAsync(120)
    expect(fake.of('helix_set_volume')).toEqual([{ volume: sent }])
  })

  it('sends again in the next window of a long drag', async () => {
    const fake = await started({ helix_set_volume: null })
    fake.helix.setVolume(10)
    await vi.advanceTimersByTimeAsync(120)
    fake.helix.setVolume(11)
    await vi.advanceTimersByTimeAsync(60)
    fake.helix.setVolume(12)
    await vi.advanceTimersByTimeAsync(60)
    expect(fake.of('helix_set_volume')).toEqual([{ volume: 10 }, { volume: 12 }])
  })
})

describe('transport and radio', () => {
  const radio = (over = {}) => connected(helixStatus({ source: 'Radio', station: 'Jazz FM', playing: true, ...over }))

  it.each([
    ['next on radio does nothing', radio(), 'next', [], null],
    ['back on radio does nothing', radio(), 'back', [], null],
    ['next on CD is sent', connected(helixStatus({ source: 'CD' })), 'next', [{ key: 'next' }], null],
    ['play on playing radio is sent plainly', radio(), 'play', [{ key: 'play' }], null],
    ['play on stopped radio resumes the station', radio({ playing: false }), 'play', [{ key: 'play' }], 'Starting Jazz FM again. It takes a few seconds before you hear it.'],
    ['eject on radio is sent', radio(), 'eject', [{ key: 'eject' }], null],
    ['play on stopped B-series radio marks nothing', connected(bSeriesStatus({ source: 'Internet Radio', track: 'News' })), 'play', [{ key: 'play' }], null],
  ] as const)('%s', async (_name, first, key, sent, said) => {
    const fake = await started({ helix_press: null }, first)
    await fake.helix.press(key)
    expect(fake.of('helix_press')).toEqual(sent)
    expect(fake.helix.notice).toBe(said)
  })

  it('while a station starts, only eject goes out', async () => {
    const fake = await started({ helix_press: null, helix_radio_play_listed: null }, radio({ playing: false }))
    await fake.helix.radioPlayListed(4, 'Radio Nova')
    expect(fake.of('helix_radio_play_listed')).toEqual([{ index: 4 }])
    expect([fake.helix.radioStarting, fake.helix.notice, fake.helix.noticeTone]).toEqual([
      'Radio Nova',
      'Starting Radio Nova. A station takes about 25 seconds to begin.',
      'info',
    ])
    for (const key of ['play', 'next', 'back'] as const) await fake.helix.press(key)
    expect(fake.helix.notice).toBe('Radio Nova is still starting.')
    await fake.helix.press('eject')
    expect(fake.of('helix_press')).toEqual([{ key: 'eject' }])
  })

  it('names an unnamed station "The station" when it resumes', async () => {
    const fake = await started({ helix_press: null }, radio({ playing: false }))
    fake.push(connected(helixStatus({ source: 'Radio', station: 'Jazz FM', playing: false })))
    // onRadio needs a station, so the resumption always has one; only a
    // B-series track-only status could lack it, and that marks nothing.
    await fake.helix.press('play')
    expect(fake.helix.radioStarting).toBe('Jazz FM')
  })

  it.each([
    ['ends by itself after 40 s', 'listed', [], 40000],
    ['a resumption ends after 12 s', 'resume', [], 12000],
    ['a new picture moves the end to 5 s from then', 'listed', [[3000, 'https://logo.example/new.png']], 8000],
    ['the picture it started with does not', 'listed', [[3000, 'https://logo.example/old.png']], 40000],
    ['a resumption ignores pictures', 'resume', [[3000, 'https://logo.example/new.png']], 12000],
  ] as const)('the starting state %s', async (_name, how, pictures, end) => {
    const fake = await started(
      { helix_press: null, helix_radio_act: null },
      radio({ playing: false, artWeb: 'https://logo.example/old.png' }),
    )
    if (how === 'resume') await fake.helix.press('play')
    else await fake.helix.radioPlay('playResult', 2, 'Radio Nova')
    let at = 0
    for (const [when, art] of pictures) {
      await vi.advanceTimersByTimeAsync(when - at)
      at = when
      fake.push(radio({ playing: false, artWeb: art }))
    }
    await vi.advanceTimersByTimeAsync(end - at - 1)
    expect(fake.helix.radioStarting).not.toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(fake.helix.radioStarting).toBeNull()
  })

  it('ends the starting state when the radio stops, and when the request fails', async () => {
    const fake = await started({ helix_radio_play_listed: null, helix_radio_act: failure('The station is gone.') }, radio())
    await fake.helix.radioPlayListed(1, 'A')
    fake.push(connected(helixStatus({ source: 'CD' })))
    await nextTick()
    expect(fake.helix.radioStarting).toBeNull()
    fake.push(radio())
    expect(await fake.helix.radioPlay('playFavourite', 0, 'B')).toBeUndefined()
    expect([fake.helix.radioStarting, fake.helix.notice]).toEqual([null, 'The station is gone.'])
  })

  it('ends a resumption at once when the press fails', async () => {
    const fake = await started({ helix_press: failure('No.') }, radio({ playing: false }))
    await fake.helix.press('play')
    expect([fake.helix.radioStarting, fake.helix.notice]).toEqual([null, 'No.'])
  })

  it('marks nothing on a B-series unit', async () => {
    const fake = await started({ helix_radio_play_listed: null }, connected(bSeriesStatus({ source: 'Internet Radio', track: 'x' })))
    await fake.helix.radioPlayListed(1, 'A')
    expect([fake.helix.radioStarting, fake.helix.notice]).toEqual([null, null])
  })
})

describe('favourites', () => {
  const playing = (favourites: string[]) =>
    connected(helixStatus({ source: 'Radio', station: 'Jazz FM', playing: true, favourites: favourites.map((n) => radioItem(n)) }))

  it('removes a favourite at its place, then waits for the status to change', async () => {
    const fake = await started({ helix_radio_act: null }, playing(['News', 'Jazz FM']))
    const toggling = fake.helix.radioToggleFavourite()
    expect([fake.helix.favouriteBusy, fake.helix.notice]).toEqual([true, 'Removing Jazz FM from favourites…'])
    await settle()
    expect(fake.of('helix_radio_act')).toEqual([{ act: 'deleteFavourite', index: 1 }])
    expect(fake.helix.notice).toBe('Jazz FM removed from favourites.')
    await vi.advanceTimersByTimeAsync(1000)
    expect(fake.helix.favouriteBusy).toBe(true)
    fake.push(playing(['News']))
    await toggling
    expect(fake.helix.favouriteBusy).toBe(false)
  })

  it.each([
    ['a browsed station', { browsed: [radioItem('Jazz FM', { kind: 'folder' }), radioItem('Pop'), radioItem('Jazz FM')] }, [{ act: 'addBrowsed', index: 2 }], []],
    ['a search result', { results: [radioItem('Jazz'), radioItem('Jazz FM')] }, [{ act: 'addResult', index: 1 }], []],
    ['found by a new search', { search: [radioItem('Jazz FM 2'), radioItem('Jazz FM')] }, [{ act: 'addResult', index: 1 }], [{ text: 'Jazz FM' }]],
  ])('adds %s', async (_name, given, acts, searches) => {
    const where = given as { browsed?: RadioItem[]; results?: RadioItem[]; search?: RadioItem[] }
    const fake = await started(
      {
        helix_radio_act: null,
        helix_radio_top: where.browsed ?? [radioItem('Other')],
        helix_radio_search: (args: Record<string, unknown>) => (args.text === 'first' ? where.results : where.search) ?? [],
      },
      playing([]),
    )
    await fake.helix.radioTop()
    if (where.results) await fake.helix.radioSearch('first')
    fake.calls.length = 0
    const toggling = fake.helix.radioToggleFavourite()
    expect(fake.helix.notice).toBe('Adding Jazz FM to favourites…')
    await settle()
    expect(fake.of('helix_radio_act')).toEqual(acts)
    expect(fake.of('helix_radio_search')).toEqual(searches)
    expect(fake.helix.notice).toBe('Jazz FM added to favourites.')
    await vi.advanceTimersByTimeAsync(4000)
    await toggling
    expect(fake.helix.favouriteBusy).toBe(false)
  })

  it('says so when the station cannot be found, and sends nothing', async () => {
    const fake = await started({ helix_radio_search: [radioItem('Jazz FM Classic')], helix_radio_act: null }, playing([]))
    await fake.helix.radioToggleFavourite()
    expect(fake.of('helix_radio_act')).toEqual([])
    expect([fake.helix.notice, fake.helix.noticeTone, fake.helix.favouriteBusy]).toEqual([
      "Couldn't find Jazz FM in the station directory to add it. Try adding it from Browse or Search.",
      'error',
      false,
    ])
  })

  it('does nothing without a station or while a toggle runs', async () => {
    const fake = await started({ helix_radio_act: null }, playing(['Jazz FM']))
    const first = fake.helix.radioToggleFavourite()
    await fake.helix.radioToggleFavourite()
    await settle()
    expect(fake.of('helix_radio_act')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(4000)
    await first
    fake.push(connected(helixStatus({ source: 'CD' })))
    await fake.helix.radioToggleFavourite()
    expect(fake.of('helix_radio_act')).toHaveLength(1)
  })
})

describe('loaders', () => {
  it('shows only the latest folder listing', async () => {
    const answers: Record<string, (v: unknown) => void> = {}
    const fake = await started(
      { helix_files: (args: Record<string, unknown>) => new Promise((r) => (answers[args.path as string] = r)) },
      connected(helixStatus({ sdMounted: true })),
    )
    answers['/sdcard']!([{ name: 'A', kind: 'folder' }])
    await settle()
    fake.helix.path = '/sdcard/A'
    await nextTick()
    fake.helix.path = '/sdcard/B'
    await nextTick()
    expect(fake.helix.filesLoading).toBe(true)
    answers['/sdcard/B']!([{ name: 'b.flac', kind: 'file' }])
    await settle()
    answers['/sdcard/A']!([{ name: 'a.flac', kind: 'file' }])
    await settle()
    expect([fake.helix.files, fake.helix.filesLoading]).toEqual([[{ name: 'b.flac', kind: 'file' }], false])
  })

  it('goes back to the card root and empties the list when the card goes', async () => {
    const fake = await started({ helix_files: [{ name: 'x.mp3', kind: 'file' }] }, connected(helixStatus({ sdMounted: true })))
    fake.helix.path = '/sdcard/Deep'
    await settle()
    fake.push(connected(helixStatus({ sdMounted: false })))
    await settle()
    expect([fake.helix.path, fake.helix.files]).toEqual(['/sdcard', []])
    fake.push(connected(helixStatus({ sdMounted: true })))
    await settle()
    expect(fake.of('helix_files').at(-1)).toEqual({ path: '/sdcard' })
    expect(fake.helix.files).toEqual([{ name: 'x.mp3', kind: 'file' }])
  })

  it.each([
    ['CD tracks empty on failure', 'helix_tracks', 'tracks', ['a'], []],
    ['folder empty on failure', 'helix_files', 'files', [{ name: 'a', kind: 'file' }], []],
  ] as const)('%s', async (_name, command, member, first, after) => {
    let fail = false
    const fake = await started(
      { [command]: () => (fail ? Promise.reject({ code: 'timeout', message: 'Slow.' }) : first) },
      connected(helixStatus({ cdReady: true, sdMounted: true })),
    )
    expect(fake.helix[member]).toEqual(first)
    fail = true
    if (member === 'files') await fake.helix.refreshFiles()
    else {
      fake.push(connected(helixStatus({ cdReady: false, sdMounted: true })))
      await settle()
      fake.push(connected(helixStatus({ cdReady: true, sdMounted: true })))
      await settle()
    }
    expect([fake.helix[member], fake.helix.notice]).toEqual([after, 'Slow.'])
  })

  it('keeps the old settings, history and search results when a reload fails', async () => {
    let fail = false
    const reply = (value: unknown) => () => (fail ? Promise.reject({ code: 'timeout', message: 'Slow.' }) : value)
    const fake = await started(
      {
        helix_settings: reply([{ key: 'k', label: 'K', text: null, value: 1, min: null, max: null, step: null }]),
        helix_history: reply([{ at: 1, track: 'T', artist: null, album: null, source: null }]),
        helix_radio_search: reply([radioItem('S')]),
        helix_radio_top: reply([radioItem('Top')]),
      },
      connected(helixStatus({ playing: true, track: 'T' })),
    )
    await vi.advanceTimersByTimeAsync(400)
    await fake.helix.radioSearch('s')
    await fake.helix.radioTop()
    fail = true
    fake.push(connected(helixStatus({ playing: true, track: 'U' })))
    await vi.advanceTimersByTimeAsync(400)
    await fake.helix.radioSearch('s')
    await fake.helix.radioTop()
    expect([fake.helix.settings.length, fake.helix.history.length, fake.helix.radioResults, fake.helix.radioItems, fake.helix.radioLoading]).toEqual([
      1,
      1,
      [radioItem('S')],
      [radioItem('Top')],
      false,
    ])
  })

  it('keeps the radio listing on an empty answer, and loads with index', async () => {
    const fake = await started({ helix_radio_top: [radioItem('Top')], helix_radio_open: [], helix_radio_back: [radioItem('Back')] })
    await fake.helix.radioTop()
    await fake.helix.radioOpen(3)
    expect(fake.helix.radioItems).toEqual([radioItem('Top')])
    await fake.helix.radioBack()
    expect(fake.helix.radioItems).toEqual([radioItem('Back')])
    expect(fake.of('helix_radio_open')).toEqual([{ index: 3 }])
  })

  it('reloads the history 400 ms after each play or track change', async () => {
    const fake = await started({}, connected(helixStatus({ playing: false })))
    await vi.advanceTimersByTimeAsync(400)
    fake.push(connected(helixStatus({ playing: true, track: 'A' })))
    await vi.advanceTimersByTimeAsync(399)
    expect(fake.of('helix_history')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(fake.of('helix_history')).toHaveLength(2)
    fake.push(connected(helixStatus({ playing: true, track: 'A', volume: 50 })))
    await vi.advanceTimersByTimeAsync(400)
    expect(fake.of('helix_history')).toHaveLength(2)
  })

  it('loads the settings each time a Helix comes online, never for a B-series unit', async () => {
    const fake = await started({ helix_settings: [] })
    fake.push(snapshot({ phase: 'reconnecting', device: connected().device, status: helixStatus() }))
    await settle()
    fake.push(connected())
    await settle()
    expect(fake.of('helix_settings')).toHaveLength(2)
    const b = await started({ helix_settings: [] }, connected(bSeriesStatus()))
    expect(b.of('helix_settings')).toHaveLength(0)
  })

  it('empties the history even when clearing fails', async () => {
    const fake = await started(
      { helix_history: [{ at: 1, track: 'T', artist: null, album: null, source: null }], helix_clear_history: failure('Could not clear.') },
    )
    await vi.advanceTimersByTimeAsync(400)
    expect(fake.helix.history).toHaveLength(1)
    await fake.helix.clearHistory()
    expect([fake.helix.history, fake.helix.notice]).toEqual([[], 'Could not clear.'])
  })

  it('replaces the settings with the list that a change returns', async () => {
    const after = [{ key: 'bass', label: 'Bass', text: null, value: 3, min: 0, max: 10, step: 1 }]
    const fake = await started({ helix_settings: [], helix_set_setting: after })
    expect(await fake.helix.setSetting('bass', 3)).toEqual(after)
    expect(fake.of('helix_set_setting')).toEqual([{ key: 'bass', value: 3 }])
    expect(fake.helix.settings).toEqual(after)
  })

  it('keeps the last 200 lines of the unit log, per unit host', async () => {
    let n = 0
    const batch = () => Array.from({ length: 150 }, () => `line ${n++}`)
    const fake = await started({ viroziv_unit_log: batch }, connected(bSeriesStatus()))
    await fake.helix.unitLog()
    const lines = await fake.helix.unitLog()
    expect([lines.length, lines[0], lines[199]]).toEqual([200, 'line 100', 'line 299'])
    fake.push(connected(bSeriesStatus(), { device: { host: '192.168.1.61', port: 80 } }))
    expect(await fake.helix.unitLog()).toEqual(batch().map((_, i) => `line ${300 + i}`))
    fake.replies.viroziv_unit_log = failure('no')
    expect((await fake.helix.unitLog()).length).toBe(150)
    expect(fake.helix.notice).toBeNull()
    fake.push(connected())
    expect(await fake.helix.unitLog()).toEqual([])
  })
})

describe('bridge', () => {
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window
  })

  it('is absent when the shell injected nothing', async () => {
    ;(globalThis as { window?: unknown }).window = {}
    expect(await loadBridge()).toBeNull()
  })

  it('carries every wrapper to its command with the keys the core reads', async () => {
    const calls: unknown[] = []
    const shell = { invoke: vi.fn(async (name: string, args: unknown) => void calls.push([name, args])), listen: vi.fn() }
    ;(globalThis as { window?: unknown }).window = { __dorvane: shell }
    const b = (await loadBridge())!
    const rip = { artist: 'A', album: 'B', art: null, tracks: ['x'], index: null }
    const run: Array<[() => Promise<unknown>, string, Record<string, unknown>]> = [
      [() => b.snapshot(), 'helix_snapshot', {}],
      [() => b.rescan(), 'helix_rescan', {}],
      [() => b.connect('a'), 'helix_connect', { address: 'a' }],
      [() => b.press('eject'), 'helix_press', { key: 'eject' }],
      [() => b.setVolume(5), 'helix_set_volume', { volume: 5 }],
      [() => b.setSnippet(4), 'helix_set_snippet', { seconds: 4 }],
      [() => b.pickZone('Kitchen'), 'helix_pick_zone', { zone: 'Kitchen' }],
      [() => b.tracks(), 'helix_tracks', {}],
      [() => b.playTrack(2), 'helix_play_track', { index: 2 }],
      [() => b.files('/sdcard'), 'helix_files', { path: '/sdcard' }],
      [() => b.playFile('/sdcard/a'), 'helix_play_file', { path: '/sdcard/a' }],
      [() => b.chooseFile('a.flac'), 'helix_choose_file', { name: 'a.flac' }],
      [() => b.chooseFolder(), 'helix_choose_folder', {}],
      [() => b.download('/sdcard/a', '/home/a'), 'helix_download', { path: '/sdcard/a', dest: '/home/a' }],
      [() => b.settings(), 'helix_settings', {}],
      [() => b.setSetting('k', 1.5), 'helix_set_setting', { key: 'k', value: 1.5 }],
      [() => b.radioTop(), 'helix_radio_top', {}],
      [() => b.radioOpen(1), 'helix_radio_open', { index: 1 }],
      [() => b.radioPlayListed(2), 'helix_radio_play_listed', { index: 2 }],
      [() => b.radioBack(), 'helix_radio_back', {}],
      [() => b.radioSearch('jazz'), 'helix_radio_search', { text: 'jazz' }],
      [() => b.radioAct('addResult', 3), 'helix_radio_act', { act: 'addResult', index: 3 }],
      [() => b.search('albums', 'x', 0, 50), 'viroziv_search', { kind: 'albums', text: 'x', offset: 0, count: 50 }],
      [() => b.artistAlbums(3000001), 'viroziv_artist_albums', { artist: 3000001 }],
      [() => b.albumTracks(1000001), 'viroziv_album_tracks', { album: 1000001 }],
      [() => b.playlists(), 'viroziv_playlists', {}],
      [() => b.playlistTracks(4000001), 'viroziv_playlist_tracks', { playlist: 4000001 }],
      [() => b.presets(), 'viroziv_presets', {}],
      [() => b.savePreset(true, 2, 5), 'viroziv_save_preset', { fromSearch: true, index: 2, slot: 5 }],
      [() => b.playItem(2000001), 'viroziv_play_item', { id: 2000001 }],
      [() => b.playCd(3), 'viroziv_play_cd', { track: 3 }],
      [() => b.cdMatches(), 'viroziv_cd_matches', {}],
      [() => b.discLookup(), 'viroziv_disc_lookup', {}],
      [() => b.rip(rip), 'viroziv_rip', { rip }],
      [() => b.rename(1, 'N'), 'viroziv_rename', { id: 1, name: 'N' }],
      [() => b.moveAlbum(1000001, 'Art'), 'viroziv_move_album', { album: 1000001, artist: 'Art' }],
      [() => b.playPlaylistFrom(4000001, 2000001), 'viroziv_play_playlist_from', { playlist: 4000001, track: 2000001 }],
      [() => b.addToPlaylist(2000001, 4000001), 'viroziv_add_to_playlist', { id: 2000001, playlist: 4000001 }],
      [() => b.newPlaylist('P'), 'viroziv_new_playlist', { name: 'P' }],
      [() => b.removeFromPlaylist(4000001, 0, 2000001), 'viroziv_remove_from_playlist', { playlist: 4000001, place: 0, track: 2000001 }],
      [() => b.deletePlaylist(4000001, 'P'), 'viroziv_delete_playlist', { playlist: 4000001, name: 'P' }],
      [() => b.deleteItem(2000001, 'T'), 'viroziv_delete_item', { id: 2000001, name: 'T' }],
      [() => b.queue(2000001), 'viroziv_queue', { id: 2000001 }],
      [() => b.setAlbumArt(1000001, 'https://c/x.jpg'), 'viroziv_set_album_art', { album: 1000001, url: 'https://c/x.jpg' }],
      [() => b.unitInfo(), 'viroziv_unit_info', {}],
      [() => b.rescanDisk(), 'viroziv_rescan_disk', {}],
      [() => b.usbFolder('/usba'), 'viroziv_usb_folder', { path: '/usba' }],
      [() => b.usbImport('/usba/x'), 'viroziv_usb_import', { path: '/usba/x' }],
      [() => b.unitLog(), 'viroziv_unit_log', {}],
      [() => b.setShuffle(false), 'viroziv_set_shuffle', { on: false }],
      [() => b.seek(0.25), 'viroziv_seek', { fraction: 0.25 }],
      [() => b.history(), 'helix_history', {}],
      [() => b.clearHistory(), 'helix_clear_history', {}],
      [() => b.setMediaKeys(true), 'helix_media_keys', { enabled: true }],
      [() => b.setKeepInTray(false), 'app_keep_in_tray', { keep: false }],
      [() => b.logTail(), 'app_log_tail', {}],
      [() => b.hello(), 'helix_hello', {}],
    ]
    for (const [call] of run) await call()
    expect(calls).toEqual(run.map(([, name, args]) => [name, args]))
    b.subscribe(() => {})
    expect(shell.listen).toHaveBeenCalledWith('helix:state', expect.any(Function))
  })
})

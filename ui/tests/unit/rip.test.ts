import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  isEdited,
  mergeReleases,
  namesOf,
  releaseLine,
  ripProgress,
  rippedAlbum,
  ripRequest,
  unitReleases,
  type Release,
} from '../../src/lib/rip'
import { busyText, isScanning, parentOf, placeOf, ports } from '../../src/lib/usb'
import { createRipWatch } from '../../src/store/ripWatch'
import type { DiscMatch, Item } from '../../src/store/types'
import { bSeriesStatus, connected } from '../kit/status.mjs'
import { failure, fakeShell, settle } from './fake-shell'

const match = (over: Partial<DiscMatch> = {}): DiscMatch => ({ artist: 'Band', album: 'Other', year: '1999', tracks: [], cover: null, ...over })
const titles = (n: number) => Array.from({ length: n }, (_, i) => `T${i + 1}`)

describe('the unit’s disc matches', () => {
  it.each([
    ['one object', { artist: ' A ', album: ' B ', tracks: ['x'], art: ' http://u/c.jpg ' }, 1],
    ['a list with non-objects skipped', [1, 'x', null, [], { album: 'B' }], 1],
    ['a number', 7, 0],
    ['null', null, 0],
  ])('%s', (_, reply, count) => {
    expect(unitReleases(reply)).toHaveLength(count)
  })

  it('reads each field, keeping the entry’s place in the reply', () => {
    const [first, second] = unitReleases([
      'skipped',
      { artist: ' Band ', album: ' Album ', tracks: ['  One  ', { name: ' Two ' }, {}, 3], art: ' https://x/a.jpg ' },
      { album: 'Plain', art: 'local-art-7' },
    ])
    expect(first).toEqual({
      artist: 'Band',
      album: 'Album',
      year: null,
      tracks: ['  One  ', 'Two', '', ''],
      art: 'https://x/a.jpg',
      cover: 'https://x/a.jpg',
      index: 1,
      source: 'Viroziv',
    })
    expect(second).toMatchObject({ artist: '', album: 'Plain', tracks: [], art: 'local-art-7', cover: null, index: 2 })
  })
})

describe('merging MusicBrainz matches', () => {
  const unit = unitReleases([{ artist: 'Band', album: 'Album', tracks: titles(10) }])

  it('cuts or pads every track list to the unit’s count', () => {
    const merged = mergeReleases(unit, [match({ album: 'Twelve', tracks: titles(12) }), match({ album: 'Eight', tracks: titles(8) })])
    expect(merged.map((r) => r.tracks.length)).toEqual([10, 10, 10])
    expect(merged[1]!.tracks).toEqual(titles(10))
    expect(merged[2]!.tracks.slice(7)).toEqual(['T8', '', ''])
  })

  it('keeps MusicBrainz track lists whole when the unit knows no tracks', () => {
    const merged = mergeReleases(unitReleases([{ album: 'X' }]), [match({ tracks: titles(3) })])
    expect(merged[1]!.tracks).toEqual(titles(3))
  })

  it('does not list the same release twice, but takes its cover', () => {
    const merged = mergeReleases(unit, [
      match({ album: 'album ', artist: ' BAND', cover: 'https://caa/1.jpg' }),
      match({ album: 'Album', artist: 'Someone else', cover: 'https://caa/2.jpg' }),
    ])
    expect(merged.map((r) => [r.source, r.artist, r.cover])).toEqual([
      ['Viroziv', 'Band', 'https://caa/1.jpg'],
      ['MusicBrainz', 'Someone else', 'https://caa/2.jpg'],
    ])
  })

  it('keeps a unit release’s own cover and skips matches without one', () => {
    const own = unitReleases([{ album: 'Album', art: 'http://unit/own.jpg' }, { album: 'Album' }])
    const merged = mergeReleases(own, [match({ album: 'Album', cover: null }), match({ album: 'ALBUM', artist: 'X', cover: 'https://caa/3.jpg' })])
    expect(merged.map((r) => r.cover)).toEqual(['http://unit/own.jpg', 'https://caa/3.jpg', null, 'https://caa/3.jpg'])
  })

  it('lists only MusicBrainz when the unit found nothing', () => {
    const merged = mergeReleases([], [match({ tracks: titles(2) })])
    expect(merged).toEqual([{ artist: 'Band', album: 'Other', year: '1999', tracks: titles(2), art: null, cover: null, index: null, source: 'MusicBrainz' }])
  })
})

describe('the rip form', () => {
  const release: Release = unitReleases([{ artist: 'Band', album: 'Album', tracks: ['One', ''], art: 'art-1' }])[0]!

  it('is edited only when something differs from the release', () => {
    expect(isEdited(null, release)).toBe(false)
    expect(isEdited(namesOf(release), release)).toBe(false)
    expect(isEdited({ ...namesOf(release), artist: 'Band ' }, release)).toBe(true)
    expect(isEdited({ ...namesOf(release), tracks: ['One', 'Two'] }, release)).toBe(true)
  })

  it.each([
    ['blank artist', { artist: '  ', album: 'A', tracks: [] }],
    ['blank album', { artist: 'B', album: '\t', tracks: [] }],
  ])('refuses a %s', (_, names) => {
    expect(ripRequest(names, release)).toBe('Add an artist and an album name first.')
  })

  it('sends the names as typed with the release’s art and place', () => {
    expect(ripRequest({ artist: ' Band ', album: 'Album', tracks: ['One', ''] }, release)).toEqual({
      artist: ' Band ',
      album: 'Album',
      art: 'art-1',
      tracks: ['One', ''],
      index: 0,
    })
  })

  it.each([
    [{ artist: 'Band', year: '2001', tracks: ['a', 'b'], source: 'MusicBrainz' }, 'Band · 2001 · 2 tracks · MusicBrainz'],
    [{ artist: '', year: null, tracks: [], source: 'Viroziv' }, '0 tracks'],
  ] as const)('release line %#', (over, line) => {
    expect(releaseLine({ ...release, ...over, tracks: [...over.tracks] })).toBe(line)
  })
})

describe('status readings', () => {
  it.each([
    [{ cdstatus: 'Ripping track 3 of 10', background: 'idle' }, 'Ripping track 3 of 10'],
    [{ cdstatus: 'Playing', background: 'CD RIP 40%' }, 'CD RIP 40%'],
    [{ cdstatus: 7, background: 'idle' }, null],
    ['Ripping', null],
  ])('rip progress of %j', (raw, progress) => {
    expect(ripProgress(raw)).toBe(progress)
  })

  it.each([
    [{ background: '  Scanning USB drive ' }, 'Scanning USB drive', true],
    [{ background: 'scanning usbfiles' }, 'scanning usbfiles', false],
    [{ background: 'Updating library' }, 'Updating library', false],
    [{ background: 'IDLE' }, null, false],
    [{ background: '   ' }, null, false],
    [{ background: 'Ripping CD' }, null, false],
    [{ background: 3 }, null, false],
  ])('busy text of %j', (raw, busy, scanning) => {
    expect(busyText(raw)).toBe(busy)
    expect(isScanning(busyText(raw))).toBe(scanning)
  })

  it.each([
    ['Viroziv B2 1.7', 'USB C', 'USB C'],
    ['Viroziv B3', 'USB B', 'USB B'],
    ['Viroziv B30', 'Second USB port', 'the other USB port'],
    [null, 'Second USB port', 'the other USB port'],
  ])('second port of %j', (hello, name, inSentence) => {
    expect(ports(hello)[1]).toEqual({ path: '/usbc', name, inSentence })
  })

  it('walks and names USB paths', () => {
    const list = ports('B3')
    expect([parentOf('/usbc', list), parentOf('/usbc/Music/Live', list), parentOf('/usba/Music', list)]).toEqual(['', '/usbc/Music', '/usba'])
    expect([placeOf('', list), placeOf('/usbc', list), placeOf('/usba/Music/Live', list)]).toEqual(['USB drives', 'USB B', 'USB A / Music / Live'])
  })

  it('finds the newest album with the name, and the artist when it has one', () => {
    const album = (id: number, name: string, artist: string | null): Item => ({ id, kind: 'album', name, artist, album: null, count: 10 })
    const list = [album(5, 'Album', 'Band'), album(9, ' ALBUM ', null), album(12, 'Album', 'Other'), album(7, 'Album II', 'Band')]
    expect(rippedAlbum(list, 'album', 'band')?.id).toBe(9)
    expect(rippedAlbum(list.slice(2), 'Album', 'Band')).toBeNull()
  })
})

describe('the cover after a rip', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  const ripping = connected(bSeriesStatus({ raw: { cdstatus: 'Ripping 2/10', background: 'idle' } }))
  const done = connected(bSeriesStatus({ raw: { cdstatus: 'Ready', background: 'idle' } }))
  const found = [{ id: 1000002, kind: 'album', name: 'Album', artist: 'Band', album: null, count: 10 }]

  async function watching(search: unknown, setArt: unknown = null) {
    const fake = fakeShell({ helix_snapshot: ripping, helix_history: [], viroziv_search: search, viroziv_set_album_art: setArt })
    await fake.helix.start()
    await settle()
    const watch = createRipWatch(fake.helix)
    watch.coverAfterRip({ artist: 'Band', album: 'Album', url: 'https://caa/front.jpg' })
    return { fake, watch }
  }

  it('looks 4 s after the rip ends and sets the cover of the album it finds', async () => {
    const { fake, watch } = await watching(found)
    expect(watch.ripping.value).toBe(true)
    fake.push(done)
    await settle()
    await vi.advanceTimersByTimeAsync(3999)
    expect(fake.names()).not.toContain('viroziv_search')
    await vi.advanceTimersByTimeAsync(1)
    await settle()
    expect(fake.of('viroziv_search')).toEqual([{ kind: 'albums', text: 'Album', offset: 0, count: 50 }])
    expect(fake.of('viroziv_set_album_art')).toEqual([{ album: 1000002, url: 'https://caa/front.jpg' }])
    expect([fake.helix.notice, fake.helix.noticeTone]).toEqual(['Album is in the library, with its cover.', 'info'])
    expect(watch.pending.value).toBeNull()
  })

  it('tries three times, 4 s apart, then says it could not find the album', async () => {
    const { fake } = await watching([])
    fake.push(done)
    await settle()
    await vi.advanceTimersByTimeAsync(11999)
    expect(fake.of('viroziv_search')).toHaveLength(2)
    expect(fake.helix.notice).toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    await settle()
    expect(fake.of('viroziv_search')).toHaveLength(3)
    expect(fake.names()).not.toContain('viroziv_set_album_art')
    expect([fake.helix.notice, fake.helix.noticeTone]).toEqual([
      "Album is ripped, but Dorvane couldn't find it in the library to add its cover.",
      'error',
    ])
  })

  it('says nothing of success when the unit refuses the cover', async () => {
    const { fake } = await watching(found, failure("That isn't an image's address."))
    fake.push(done)
    await vi.advanceTimersByTimeAsync(4000)
    await settle()
    expect(fake.helix.notice).toBe("That isn't an image's address.")
  })

  it('leaves a B-series disc to its pane: the store asks for no Helix tracks', async () => {
    const { fake } = await watching(found)
    expect(fake.names()).not.toContain('helix_tracks')
    expect(fake.helix.notice).toBeNull()
  })

  it('does nothing without a pending cover', async () => {
    const { fake, watch } = await watching(found)
    watch.coverAfterRip(null)
    fake.push(done)
    await vi.advanceTimersByTimeAsync(20000)
    expect(fake.names()).not.toContain('viroziv_search')
  })
})

// Title matching between the history's texts and the library, and the paging
// of library searches.
import { describe, expect, it } from 'vitest'
import { dayGroups, findPlayedTrack, normalTitle, sameTitle, stripTrackNumber, type LibraryReader } from '../../src/lib/history'
import { mergePage } from '../../src/lib/library'
import type { Item, Play } from '../../src/store/types'

describe('normalTitle', () => {
  it.each([
    ['03. Blue Hour', 'Blue Hour', true],
    ['Blue Hour [live]', 'Blue Hour', true],
    ['Blue Hour (live)', 'Blue Hour', true],
    ['Blue Hour ()', 'Blue Hour', true],
    ['Blue Hour (Live At 5)', 'Blue Hour', false],
    ['Rock – Roll', 'Rock - Roll', true],
    ['Don’t Stop', "Don't Stop", true],
    ['“Quoted”', '"quoted"', true],
    ['ＢＬＵＥ　ＨＯＵＲ', 'blue hour', true],
    ['7) Song', 'Song', true],
    ['- Song', 'Song', true],
    ['1999', '1999', true],
    ['1999 Party', 'Party', false],
    ['  lots   of\tspace ', 'lots of space', true],
  ])('%s against %s: %s', (a, b, same) => {
    expect(sameTitle(a, b)).toBe(same)
  })

  it('takes missing text as empty', () => {
    expect(normalTitle(null)).toBe('')
    expect(sameTitle(undefined, '')).toBe(true)
  })

  it('strips only the leading number for the search text', () => {
    expect(stripTrackNumber('03. Blue Hour [live]')).toBe('Blue Hour [live]')
    expect(stripTrackNumber('Blue 03. Hour')).toBe('Blue 03. Hour')
  })
})

const track = (id: number, name: string, artist: string | null, album: string | null): Item => ({ id, kind: 'track', name, artist, album, count: null })
const album = (id: number, name: string, artist: string | null): Item => ({ id, kind: 'album', name, artist, album: null, count: null })
const play = (over: Partial<Play>): Play => ({ at: 0, track: 'Blue Hour', artist: 'Mara', album: 'Tides', source: 'Library', ...over })

function library(tracks: Item[], albums: Item[] = [], albumTracks: Record<number, Item[]> = {}) {
  const calls: unknown[][] = []
  const reader: LibraryReader = {
    search: async (kind, text, offset, count) => {
      calls.push(['search', kind, text, offset, count])
      return kind === 'tracks' ? tracks : albums
    },
    albumTracks: async (id) => {
      calls.push(['albumTracks', id])
      return albumTracks[id] ?? []
    },
  }
  return { reader, calls }
}

describe('findPlayedTrack', () => {
  it('prefers the track on the play’s album even when it comes second', async () => {
    const { reader, calls } = library([track(2000001, 'Blue Hour', 'Mara', 'Other'), track(2000002, 'Blue Hour', 'Mara', 'Tides')])
    expect((await findPlayedTrack(play({ track: '03. Blue Hour' }), reader))?.id).toBe(2000002)
    expect(calls).toEqual([['search', 'tracks', 'Blue Hour', 0, 200]])
  })

  it.each([
    ['a missing field counts as compatible', [track(1, 'Blue Hour', null, null)], 1],
    ['else the same album', [track(1, 'Blue Hour', 'Other', 'Sea'), track(2, 'Blue Hour', 'Someone', 'Tides')], 2],
    ['else the same artist', [track(1, 'Blue Hour', 'Other', 'Sea'), track(2, 'Blue Hour', 'Mara', 'Sea')], 2],
    ['never another kind', [{ ...track(1, 'Blue Hour', 'Mara', 'Tides'), kind: 'album' as const }], null],
  ])('%s', async (_, tracks, id) => {
    const { reader } = library(tracks, [])
    expect((await findPlayedTrack(play({}), reader))?.id ?? null).toBe(id)
  })

  it('looks through the same-named albums, the play’s artist first, at most five', async () => {
    const albums = [
      album(1000001, 'Tides', 'Other'),
      album(1000002, 'Tides', 'Mara'),
      album(1000003, 'Waves', 'Mara'),
      ...[4, 5, 6, 7].map((n) => album(1000000 + n, 'Tides', `X${n}`)),
    ]
    const { reader, calls } = library([track(1, 'Blue Hour', 'Other', 'Sea')], albums, {
      1000007: [track(9, 'Blue Hour', null, null)],
    })
    expect(await findPlayedTrack(play({ track: 'Blue Hour' }), reader)).toBeNull()
    expect(calls).toEqual([
      ['search', 'tracks', 'Blue Hour', 0, 200],
      ['search', 'albums', 'Tides', 0, 50],
      ['albumTracks', 1000002],
      ['albumTracks', 1000001],
      ['albumTracks', 1000004],
      ['albumTracks', 1000005],
      ['albumTracks', 1000006],
    ])
  })

  it('finds the track inside an album, and stops without an answer on a failure', async () => {
    const { reader } = library([], [album(1000002, 'Tides', 'Mara')], { 1000002: [track(7, 'Intro', null, null), track(8, 'blue hour', null, null)] })
    expect((await findPlayedTrack(play({}), reader))?.id).toBe(8)
    expect(await findPlayedTrack(play({}), { ...reader, albumTracks: async () => undefined })).toBeUndefined()
    expect(await findPlayedTrack(play({}), { ...reader, search: async () => undefined })).toBeUndefined()
  })

  it('without an album the track search is the answer', async () => {
    const { reader, calls } = library([])
    expect(await findPlayedTrack(play({ album: null }), reader)).toBeNull()
    expect(calls).toHaveLength(1)
  })
})

describe('mergePage', () => {
  const items = (from: number, n: number) => Array.from({ length: n }, (_, i) => track(from + i, `T${from + i}`, null, null))

  it('appends new ids; a short page completes the list', () => {
    const first = mergePage([], items(0, 200))
    expect(first).toMatchObject({ complete: false })
    const second = mergePage(first.list, [...items(190, 10), ...items(200, 140)])
    expect(second.list.map((i) => i.id)).toEqual([...Array(340).keys()])
    expect(second.complete).toBe(true)
  })

  it('ends on a full page that adds nothing, as from a unit that ignores the offset', () => {
    const first = mergePage([], items(0, 200))
    expect(mergePage(first.list, items(0, 200))).toMatchObject({ complete: true })
    expect(mergePage(first.list, items(0, 200)).list).toHaveLength(200)
  })
})

describe('dayGroups', () => {
  it('splits at midnight and names today', () => {
    const now = new Date(2026, 11, 26, 12, 0).getTime()
    const plays = [[26, 0, 1], [25, 23, 59], [25, 8, 0]].map(([d, h, m]) => play({ at: new Date(2026, 11, d, h, m).getTime() }))
    const groups = dayGroups(plays, now, 'en-GB')
    expect(groups.map((g) => [g.name, g.plays.length])).toEqual([['Today', 1], ['Friday 25 December', 2]])
  })
})

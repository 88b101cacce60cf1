// The disc's releases and the rip form's rules, apart from the pane that shows them.
import type { DiscMatch, Item, RipRequest } from '../store/types'

export interface Release {
  artist: string
  album: string
  year: string | null
  tracks: string[]
  art: string | null
  cover: string | null
  index: number | null
  source: 'Viroziv' | 'MusicBrainz'
}

export interface Names {
  artist: string
  album: string
  tracks: string[]
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)
const trimmed = (v: unknown): string => (typeof v === 'string' ? v.trim() : '')
const same = (a: string, b: string): boolean => a.trim().toLowerCase() === b.trim().toLowerCase()
const isWebAddress = (text: string): boolean => text.startsWith('http://') || text.startsWith('https://')

// The unit's own disc-database answer: a list of entries or a single one.
export function unitReleases(reply: unknown): Release[] {
  const entries = Array.isArray(reply) ? reply : isRecord(reply) ? [reply] : []
  const releases: Release[] = []
  entries.forEach((entry, index) => {
    if (!isRecord(entry)) return
    const tracks = Array.isArray(entry.tracks)
      ? entry.tracks.map((t) => (typeof t === 'string' ? t : isRecord(t) ? trimmed(t.name) : ''))
      : []
    const art = trimmed(entry.art) || null
    releases.push({
      artist: trimmed(entry.artist),
      album: trimmed(entry.album),
      year: null,
      tracks,
      art,
      cover: art && isWebAddress(art) ? art : null,
      index,
      source: 'Viroziv',
    })
  })
  return releases
}

// MusicBrainz titles fitted to the unit's track count when it knows one.
export function lookupReleases(matches: readonly DiscMatch[], count: number): Release[] {
  return matches.map((m) => ({
    artist: m.artist,
    album: m.album,
    year: m.year,
    tracks: count > 0 ? Array.from({ length: count }, (_, i) => m.tracks[i] ?? '') : [...m.tracks],
    art: null,
    cover: m.cover,
    index: null,
    source: 'MusicBrainz',
  }))
}

// The unit's releases first, borrowing MusicBrainz covers for the same album;
// then the MusicBrainz matches that are not the same release again.
export function mergeReleases(unit: readonly Release[], matches: readonly DiscMatch[]): Release[] {
  const lookup = lookupReleases(matches, unit[0]?.tracks.length ?? 0)
  const own = unit.map((r) =>
    r.cover ? r : { ...r, cover: lookup.find((m) => m.cover && same(m.album, r.album))?.cover ?? null },
  )
  const others = lookup.filter((m) => !own.some((r) => same(r.album, m.album) && same(r.artist, m.artist)))
  return [...own, ...others]
}

export function namesOf(release: Release): Names {
  return { artist: release.artist, album: release.album, tracks: [...release.tracks] }
}

export function isEdited(edit: Names | null, release: Release | null): boolean {
  if (!edit || !release) return false
  return (
    edit.artist !== release.artist ||
    edit.album !== release.album ||
    edit.tracks.length !== release.tracks.length ||
    edit.tracks.some((t, i) => t !== release.tracks[i])
  )
}

// The second line of a release choice.
export function releaseLine(release: Release): string {
  return [
    release.artist,
    release.year ?? '',
    `${release.tracks.length} tracks`,
    release.source === 'MusicBrainz' ? 'MusicBrainz' : '',
  ]
    .filter((part) => part !== '')
    .join(' · ')
}

export const NAMES_FIRST = 'Add an artist and an album name first.'

// What `viroziv_rip` is sent, or the notice that stops it.
export function ripRequest(shown: Names, release: Release): RipRequest | string {
  if (!shown.artist.trim() || !shown.album.trim()) return NAMES_FIRST
  return { artist: shown.artist, album: shown.album, art: release.art, tracks: [...shown.tracks], index: release.index }
}

// A running rip as the unit words it in its status.
export function ripProgress(raw: unknown): string | null {
  if (!isRecord(raw)) return null
  for (const key of ['cdstatus', 'background']) {
    const value = raw[key]
    if (typeof value === 'string' && value.toLowerCase().includes('rip')) return value
  }
  return null
}

// The newly ripped album among a search's albums: the same name, the same
// artist when it has one, and the newest (highest id) of those.
export function rippedAlbum(albums: readonly Item[], album: string, artist: string): Item | null {
  let found: Item | null = null
  for (const a of albums) {
    if (!same(a.name, album)) continue
    if (a.artist && !same(a.artist, artist)) continue
    if (!found || a.id > found.id) found = a
  }
  return found
}

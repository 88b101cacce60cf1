// Comparing titles that the history remembers with the library's own: the
// history keeps only texts, written however the unit showed them.
import type { Item, Play } from '../store/types'

const SINGLE_QUOTES = /[‘’‚‛′`´]/g
const DOUBLE_QUOTES = /[“”„‟″]/g
const DASHES = /[‐‑‒–—―−]/g
const TAG = /\(\p{Ll}*\)|\[\p{Ll}*\]/gu
const TRACK_NUMBER = /^\s*(?:\d{1,3}\s*)?[.)-]\s+/u

// A leading "03. " or "7) " is the unit's numbering, not part of the title.
export function stripTrackNumber(text: string): string {
  return text.replace(TRACK_NUMBER, '')
}

export function normalTitle(text: string | null | undefined): string {
  let t = (text ?? '').normalize('NFKC').toLocaleLowerCase()
  t = t.replace(SINGLE_QUOTES, "'").replace(DOUBLE_QUOTES, '"').replace(DASHES, '-')
  t = t.replace(TAG, ' ')
  t = stripTrackNumber(t)
  return t.replace(/\s+/gu, ' ').trim()
}

export const sameTitle = (a: string | null | undefined, b: string | null | undefined): boolean =>
  normalTitle(a) === normalTitle(b)

// A side that lacks the field cannot contradict the other.
const compatible = (a: string | null, b: string | null): boolean => !a || !b || sameTitle(a, b)
const known = (a: string | null, b: string | null): boolean => !!a && !!b && sameTitle(a, b)

export const isRadioPlay = (play: Play): boolean => (play.source ?? '').toLowerCase().includes('radio')

export interface LibraryReader {
  // Each gives undefined when the call failed (its notice already shows).
  search(kind: 'tracks' | 'albums', text: string, offset: number, count: number): Promise<Item[] | undefined>
  albumTracks(album: number): Promise<Item[] | undefined>
}

const ALBUMS_LOOKED_THROUGH = 5

// The library track a play was, by title first and then by what else the play
// remembers; null when nothing matches, undefined when a call failed.
export async function findPlayedTrack(play: Play, library: LibraryReader): Promise<Item | null | undefined> {
  const found = await library.search('tracks', stripTrackNumber(play.track ?? ''), 0, 200)
  if (!found) return undefined
  const titled = found.filter((item) => item.kind === 'track' && sameTitle(item.name, play.track))
  const best =
    titled.find((item) => compatible(item.artist, play.artist) && compatible(item.album, play.album)) ??
    titled.find((item) => known(item.album, play.album)) ??
    titled.find((item) => known(item.artist, play.artist)) ??
    null
  if (best || !play.album) return best

  const albums = await library.search('albums', play.album, 0, 50)
  if (!albums) return undefined
  const named = albums.filter((item) => item.kind === 'album' && sameTitle(item.name, play.album))
  const ordered = [
    ...named.filter((item) => known(item.artist, play.artist)),
    ...named.filter((item) => !known(item.artist, play.artist)),
  ]
  for (const album of ordered.slice(0, ALBUMS_LOOKED_THROUGH)) {
    const tracks = await library.albumTracks(album.id)
    if (!tracks) return undefined
    const track = tracks.find((item) => sameTitle(item.name, play.track))
    if (track) return track
  }
  return null
}

export interface DayGroup {
  name: string
  plays: Play[]
}

// Consecutive plays on the same day, in the order given; today's is "Today".
export function dayGroups(plays: readonly Play[], now: number, locale?: string): DayGroup[] {
  const day = new Intl.DateTimeFormat(locale, { weekday: 'long', day: 'numeric', month: 'long' })
  const today = day.format(now)
  const groups: DayGroup[] = []
  let last: string | null = null
  for (const play of plays) {
    const text = day.format(play.at)
    if (text !== last || groups.length === 0) groups.push({ name: text === today ? 'Today' : text, plays: [] })
    groups[groups.length - 1].plays.push(play)
    last = text
  }
  return groups
}

export function timeOfPlay(at: number, locale?: string): string {
  return new Intl.DateTimeFormat(locale, { hour: '2-digit', minute: '2-digit' }).format(at)
}

// Glyphs that take two cells of a mono font (Hangul, kana, Han and the like).
const WIDE = /[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/u

// The widest time the locale writes, in cells of the mono font: one minute
// to the hour, every hour of a day, since the day-period words ("AM",
// "a.m.", "오후") differ in length.
export function timeColumnCells(locale?: string): number {
  let widest = 0
  for (let hour = 0; hour < 24; hour++) {
    const text = timeOfPlay(new Date(2024, 0, 1, hour, 59).getTime(), locale)
    let cells = 0
    for (const c of text) cells += WIDE.test(c) ? 2 : 1
    widest = Math.max(widest, cells)
  }
  return widest
}

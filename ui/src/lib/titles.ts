// What the player says about the unit's status: the heading, the line under
// it and the album line.
import type { Status } from '../store/types'

type Shown = Pick<Status, 'track' | 'station' | 'artist' | 'album' | 'source' | 'family' | 'cdReady' | 'sdMounted' | 'playing'>

export function heading(status: Shown | null): string {
  return status?.track || status?.station || 'Nothing playing'
}

export function subtitle(status: Shown | null): string | null {
  if (!status) return 'Insert a disc or an SD card.'
  const { track, station, artist, source } = status
  if (artist) return artist
  if (station) return track && track !== station ? station : 'Internet radio'
  if (source && /radio/i.test(source) && (status.playing || track)) return 'Internet radio'
  if (track) return null
  if (status.family === 'bSeries')
    return status.cdReady ? 'Disc ready. Play it from the CD tab.' : 'Pick something from the library.'
  if (status.cdReady) return 'Disc ready. Pick a track or press play.'
  return status.sdMounted ? 'Pick something from the SD card.' : 'Insert a disc or an SD card.'
}

export function albumLine(status: Shown | null): string | null {
  return status?.album || null
}

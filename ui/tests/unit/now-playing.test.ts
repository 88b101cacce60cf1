import { describe, expect, it } from 'vitest'
import { albumLine, heading, subtitle } from '../../src/lib/titles'
import { estimate, formatTime, reanchor, SEEK_HOLD_MS, type Anchor } from '../../src/lib/trackTime'
import { columnSize } from '../../src/components/now-playing/columnSize'
import { bSeriesStatus, helixStatus } from '../kit/status.mjs'

describe('the player titles', () => {
  it.each([
    ['artist first', helixStatus({ track: 'So What', artist: 'Miles Davis', station: 'Jazz FM' }), 'So What', 'Miles Davis'],
    ['track is the station', helixStatus({ track: 'Jazz FM', station: 'Jazz FM' }), 'Jazz FM', 'Internet radio'],
    ['track differs from the station', helixStatus({ track: 'Take Five', station: 'Jazz FM' }), 'Take Five', 'Jazz FM'],
    ['station alone', helixStatus({ station: 'Jazz FM' }), 'Jazz FM', 'Internet radio'],
    ['radio source, playing', bSeriesStatus({ source: 'Internet Radio', playing: true }), 'Nothing playing', 'Internet radio'],
    ['radio source, a track', bSeriesStatus({ source: 'RADIO', track: 'News' }), 'News', 'Internet radio'],
    ['radio source, idle', bSeriesStatus({ source: 'Internet Radio' }), 'Nothing playing', 'Pick something from the library.'],
    ['a track alone', helixStatus({ track: 'One' }), 'One', null],
    ['B-series, disc', bSeriesStatus({ cdReady: true }), 'Nothing playing', 'Disc ready. Play it from the CD tab.'],
    ['B-series, nothing', bSeriesStatus(), 'Nothing playing', 'Pick something from the library.'],
    ['Helix, disc', helixStatus({ cdReady: true, sdMounted: true }), 'Nothing playing', 'Disc ready. Pick a track or press play.'],
    ['Helix, card', helixStatus({ sdMounted: true }), 'Nothing playing', 'Pick something from the SD card.'],
    ['Helix, nothing', helixStatus(), 'Nothing playing', 'Insert a disc or an SD card.'],
    ['no status', null, 'Nothing playing', 'Insert a disc or an SD card.'],
  ])('%s', (_, status, title, line) => {
    expect(heading(status)).toBe(title)
    expect(subtitle(status)).toBe(line)
  })

  it('shows the album when there is one', () => {
    expect(albumLine(helixStatus({ album: 'Kind of Blue' }))).toBe('Kind of Blue')
    expect(albumLine(helixStatus({ album: '' }))).toBeNull()
  })
})

describe('the track time', () => {
  it.each([
    [0, '0:00'],
    [59.9, '0:59'],
    [61, '1:01'],
    [3599.99, '59:59'],
    [3600, '1:00:00'],
    [3725, '1:02:05'],
    [-3, '0:00'],
  ])('%s s reads %s', (seconds, text) => expect(formatTime(seconds)).toBe(text))

  const playing = (track: string, seconds: number | null, countDown = false) => ({ track, seconds, playing: true, countDown })

  it('keeps its own estimate unless the unit is more than 1.5 s off', () => {
    const start = reanchor(null, undefined, playing('A', 50), 0, 0)!
    expect(start).toEqual({ seconds: 50, at: 0, running: true })
    // 11.9 s later the estimate is 61.9; the unit says 61 and is ignored.
    const kept = reanchor(start, 'A', playing('A', 61), 11900, 0)!
    expect(kept.seconds).toBeCloseTo(61.9)
    // It says 64 and wins.
    expect(reanchor(kept, 'A', playing('A', 64), 11900, 0)!.seconds).toBe(64)
    // A new track always takes the unit's value.
    expect(reanchor(kept, 'A', playing('B', 61.5), 11900, 0)!.seconds).toBe(61.5)
    // No time given: the anchor stays.
    expect(reanchor(kept, 'A', playing('A', null), 12000, 0)).toBeNull()
  })

  it('holds a stale position off after a seek', () => {
    const seek: Anchor = { seconds: 100, at: 1000, running: true }
    const holdUntil = 1000 + SEEK_HOLD_MS
    expect(reanchor(seek, 'A', playing('A', 20), 2000, holdUntil)!.seconds).toBeCloseTo(101)
    expect(reanchor(seek, 'A', playing('A', 20), holdUntil + 1, holdUntil)!.seconds).toBe(20)
  })

  it('counts down, stops when paused, and never goes below 0', () => {
    expect(estimate({ seconds: 30, at: 0, running: true }, 10000, true)).toBe(20)
    expect(estimate({ seconds: 5, at: 0, running: true }, 10000, true)).toBe(0)
    expect(estimate({ seconds: 30, at: 0, running: false }, 10000, false)).toBe(30)
    expect(estimate({ seconds: 30, at: 0, running: true }, 10000, false)).toBe(40)
  })
})

describe('the column size', () => {
  it.each([
    ['free height wins', 400, 900, 300, 400],
    ['held to the inner width', 320, 1200, 300, 320],
    ['never below 160', 400, 300, 250, 160],
    ['rounded', 400, 500.6, 200, 301],
  ])('%s', (_, width, height, need, col) => expect(columnSize(width, height, need)).toBe(col))
})

import { describe, expect, it } from 'vitest'
import { busyText, countsText, diskText, formatsText, unitRows } from '../../src/lib/unitRows'
import type { Status, UnitInfo } from '../../src/store/types'
import { bSeriesStatus, helixStatus } from '../kit/status.mjs'

const info = (over: Partial<UnitInfo> = {}): UnitInfo => ({
  version: null,
  tracks: null,
  albums: null,
  artists: null,
  formats: [],
  capacityGb: null,
  usedGb: null,
  usbTracks: null,
  usbAlbums: null,
  usbArtists: null,
  raw: {},
  ...over,
})

describe('unit rows', () => {
  it.each([
    [countsText(1, 1, null), '1 track · 1 album'],
    [countsText(12345, 2, 1), '12,345 tracks · 2 albums · 1 artist'],
    [countsText(0, null, null), '0 tracks'],
    [formatsText([['FLAC', 12345], ['MP3', 0], ['WAV', 1]]), '12,345 FLAC · 1 WAV'],
    [diskText(12.04, 931.5), '12 GB of 931.5 GB used'],
    [diskText(1.25, 2000), '1.3 GB of 2,000 GB used'],
    [diskText(null, 931.5), ''],
    [diskText(3, 0), ''],
  ])('%s', (text, out) => {
    expect(text).toBe(out)
  })

  it('lists a B-series unit with its information, leaving out empty rows', () => {
    const status = bSeriesStatus({ ssid: 'Home', version: null, qfdMs: 12, update: 'Up to date' }) as Status
    expect(
      unitRows({ host: 'viroziv.lan', port: 8080 }, status, info({ version: '4.1', tracks: 1, albums: 1, formats: [['FLAC', 3]], usedGb: 12.04, capacityGb: 931.5, usbTracks: 0 })),
    ).toEqual([
      { label: 'Address', value: 'viroziv.lan:8080' },
      { label: 'Wi-Fi', value: 'Home' },
      { label: 'Firmware', value: '4.1' },
      { label: 'Library', value: '1 track · 1 album' },
      { label: 'Files', value: '3 FLAC' },
      { label: 'Disk', value: '12 GB of 931.5 GB used' },
      { label: 'QFD', value: '12 ms' },
      { label: 'Update', value: 'Up to date' },
    ])
  })

  it('lists a Helix by its status alone', () => {
    expect(unitRows({ host: '192.168.1.50', port: 80 }, helixStatus() as Status, null)).toEqual([
      { label: 'Address', value: '192.168.1.50' },
      { label: 'Wi-Fi', value: 'Home' },
      { label: 'Firmware', value: '2.41' },
    ])
  })

  it.each([
    [' Scanning ', 'Scanning'],
    ['IDLE', ''],
    ['', ''],
    [7, ''],
  ])('the busy text of %j is "%s"', (background, out) => {
    expect(busyText(bSeriesStatus({ raw: { background } }) as Status)).toBe(out)
  })
})

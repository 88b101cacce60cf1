// The unit's rows in Settings: label and value, rows without a value left out.
import type { DeviceAddr, Status, UnitInfo } from '../store/types'

const COUNT = new Intl.NumberFormat('en-GB')
const SIZE = new Intl.NumberFormat('en-GB', { maximumFractionDigits: 1 })

function counted(n: number | null, word: string): string | null {
  return n === null ? null : `${COUNT.format(n)} ${word}${n === 1 ? '' : 's'}`
}

export function countsText(tracks: number | null, albums: number | null, artists: number | null): string {
  return [counted(tracks, 'track'), counted(albums, 'album'), counted(artists, 'artist')].filter((p) => p !== null).join(' · ')
}

export function formatsText(formats: [string, number][]): string {
  return formats
    .filter(([, n]) => n > 0)
    .map(([label, n]) => `${COUNT.format(n)} ${label}`)
    .join(' · ')
}

export function diskText(usedGb: number | null, capacityGb: number | null): string {
  if (usedGb === null || !capacityGb) return ''
  return `${SIZE.format(usedGb)} GB of ${SIZE.format(capacityGb)} GB used`
}

export function addressText(addr: DeviceAddr): string {
  return addr.port === 80 ? addr.host : `${addr.host}:${addr.port}`
}

export interface UnitRow {
  label: string
  value: string
}

export function unitRows(device: DeviceAddr | null, status: Status | null, info: UnitInfo | null): UnitRow[] {
  const rows: [string, string | null | undefined][] = [
    ['Address', device ? addressText(device) : null],
    ['Wi-Fi', status?.ssid],
    ['Firmware', status?.version ?? info?.version],
    ['Library', info ? countsText(info.tracks, info.albums, info.artists) : null],
    ['Files', info ? formatsText(info.formats) : null],
    ['Disk', info ? diskText(info.usedGb, info.capacityGb) : null],
    ['USB drive', info && info.usbTracks ? countsText(info.usbTracks, info.usbAlbums, info.usbArtists) : null],
    ['QFD', status?.qfdMs != null ? `${status.qfdMs} ms` : null],
    ['Update', status?.update],
  ]
  return rows.filter((r): r is [string, string] => typeof r[1] === 'string' && r[1] !== '').map(([label, value]) => ({ label, value }))
}

// The unit's background work, as its raw status names it.
export function busyText(status: Status | null): string {
  const raw = status?.raw
  const bg = raw && typeof raw === 'object' ? (raw as Record<string, unknown>).background : undefined
  const text = typeof bg === 'string' ? bg.trim() : ''
  return text.toLowerCase() === 'idle' ? '' : text
}

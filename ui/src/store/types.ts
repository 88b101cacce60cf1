// The records the core sends to the page: the session state that comes with
// "helix:state" and helix_snapshot, and the replies of the commands.

export type Phase = 'searching' | 'reconnecting' | 'choosing' | 'notFound' | 'connected'

export interface DeviceAddr {
  host: string
  port: number
}

export type Family = 'helix' | 'bSeries'

export interface RadioItem {
  name: string
  desc: string | null
  logo: string | null
  kind: 'folder' | 'station'
}

export interface Status {
  family: Family
  version: string | null
  zone: string | null
  zones: string[]
  ssid: string | null
  ip: string | null
  update: string | null
  sdMounted: boolean
  cdReady: boolean
  playing: boolean
  volume: number | null
  source: string | null
  artist: string | null
  album: string | null
  track: string | null
  artPath: string | null
  artWeb: string | null
  qfdMs: number | null
  snippetSeconds: number | null
  snippetRate: number | null
  radio: boolean
  station: string | null
  breadcrumbs: string | null
  favourites: RadioItem[]
  shuffle: boolean | null
  position: number | null
  length: number | null
  remaining: number | null
  seekable: boolean
  raw: unknown
}

export interface Candidate {
  device: DeviceAddr
  status: Status
}

export interface Scan {
  scanned: number
  total: number
  networks: string[]
}

export type Hint = 'offline' | 'localNetworkDenied'

export interface Snapshot {
  phase: Phase
  device: DeviceAddr | null
  status: Status | null
  candidates: Candidate[]
  scan: Scan | null
  hint: Hint | null
  retryAt: number | null
}

export interface FileEntry {
  name: string
  kind: 'folder' | 'file'
}

export interface Setting {
  key: string
  label: string
  text: string | null
  value: number
  min: number | null
  max: number | null
  step: number | null
}

export interface Play {
  at: number
  track: string | null
  artist: string | null
  album: string | null
  source: string | null
}

export type ItemKind = 'album' | 'track' | 'artist' | 'playlist' | 'preset' | 'cdTrack' | 'other'

export interface Item {
  id: number
  kind: ItemKind
  name: string
  artist: string | null
  album: string | null
  count: number | null
}

export interface UnitInfo {
  version: string | null
  tracks: number | null
  albums: number | null
  artists: number | null
  formats: [string, number][]
  capacityGb: number | null
  usedGb: number | null
  usbTracks: number | null
  usbAlbums: number | null
  usbArtists: number | null
  raw: unknown
}

export interface UsbEntry {
  name: string
  folder: boolean
}

export type Key = 'play' | 'next' | 'back' | 'eject'
export type RadioAct = 'playResult' | 'addResult' | 'addBrowsed' | 'playFavourite' | 'deleteFavourite'
export type SearchKind = string

export interface RipRequest {
  artist: string
  album: string
  art: string | null
  tracks: string[]
  index: number | null
}

export interface RipStarted {
  withNames: boolean
}

export interface DiscMatch {
  artist: string
  album: string
  year: string | null
  tracks: string[]
  cover: string | null
}

// A command's rejection: {code, message} for most, bare text for a few.
export interface CommandError {
  code: string
  message: string
}

export function initialSnapshot(): Snapshot {
  return { phase: 'searching', device: null, status: null, candidates: [], scan: null, hint: null, retryAt: null }
}

// The host alone on the default port, else host and port.
export function addressText(device: DeviceAddr): string {
  return device.port === 80 ? device.host : `${device.host}:${device.port}`
}

// The session state that the core publishes with "helix:state" and answers to
// helix_snapshot. Only what the page reads so far is typed closely.

export type Phase = 'searching' | 'reconnecting' | 'choosing' | 'notFound' | 'connected'

export interface DeviceAddr {
  host: string
  port: number
}

export type Family = 'helix' | 'bSeries'

export interface Status {
  family: Family
  [field: string]: unknown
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

export function initialSnapshot(): Snapshot {
  return { phase: 'searching', device: null, status: null, candidates: [], scan: null, hint: null, retryAt: null }
}

// The host alone on the default port, else host and port.
export function addressText(device: DeviceAddr): string {
  return device.port === 80 ? device.host : `${device.host}:${device.port}`
}

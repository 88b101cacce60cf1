// The unit's two USB ports and how its background work reads, apart from the pane.

export const FIRST_PORT = { path: '/usba', name: 'USB A' }
export const SECOND_PORT_PATH = '/usbc'

export interface Port {
  path: string
  name: string
  // How a sentence names the port.
  inSentence: string
}

const word = (text: string, w: string) => new RegExp(`\\b${w}\\b`).test(text)

// The second port is named after the model that the unit's search reply names.
export function ports(hello: string | null): [Port, Port] {
  const text = hello ?? ''
  const second = word(text, 'B2') ? 'USB C' : word(text, 'B3') ? 'USB B' : null
  return [
    { ...FIRST_PORT, inSentence: FIRST_PORT.name },
    { path: SECOND_PORT_PATH, name: second ?? 'Second USB port', inSentence: second ?? 'the other USB port' },
  ]
}

// Background work other than a rip, as the unit words it.
export function busyText(raw: unknown): string | null {
  if (typeof raw !== 'object' || raw === null) return null
  const value = (raw as Record<string, unknown>).background
  if (typeof value !== 'string') return null
  const text = value.trim()
  if (!text || text.toLowerCase() === 'idle' || text.toLowerCase().includes('rip')) return null
  return text
}

export const isScanning = (busy: string | null): boolean => !!busy && /^scanning\s+usb\b/i.test(busy)

export function portOf(path: string, list: readonly Port[]): Port | null {
  return list.find((p) => path === p.path || path.startsWith(`${p.path}/`)) ?? null
}

// One level up: a port's root goes back to the list of drives.
export function parentOf(path: string, list: readonly Port[]): string {
  if (list.some((p) => p.path === path)) return ''
  const cut = path.lastIndexOf('/')
  return cut > 0 ? path.slice(0, cut) : ''
}

// The place bar: the port's name, then the folders below it.
export function placeOf(path: string, list: readonly Port[]): string {
  const port = portOf(path, list)
  if (!port) return 'USB drives'
  const below = path.slice(port.path.length).split('/').filter(Boolean)
  return [port.name, ...below].join(' / ')
}

// The device report copied for a question or a problem report: what is
// connected and how it is doing, without the network's names and addresses or
// anything that identifies the unit, and short enough to paste anywhere.
import type { Status, UnitInfo } from '../store/types'

export const REPORT_MAX = 3900
export const REPORT_CUT = 3886
export const LOG_LINES = 15
export const UNIT_LINE_MAX = 240

// Station hosts of the unit's radio directory carry the unit's own identifier as their first label.
export const RADIO_DIRECTORY_DOMAIN = 'radio.viroziv.com'

const PRIVATE_KEYS = new Set(['ssid', 'ssids', 'ip', 'mac'])

const IPV4 = /\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b/g
const MAC = /\b[0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){5}\b/g
const MAC_QUERY = /([?&;]mac=)[^&\s"]*/gi
// Full and compressed literals, with an optional zone; a clock time has too few groups to match.
const IPV6 =
  /(?<![\w:.])(?:(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}|(?:[0-9A-Fa-f]{1,4}:)*[0-9A-Fa-f]{0,4}::(?:[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{1,4})*)?)(?:%[\w.-]+)?(?![\w:.])/g

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
}

export interface Redactor {
  (text: string): string
}

// `host` is the connected unit's host: a name is as identifying as an address.
export function redactor(host: string | null = null, domain = RADIO_DIRECTORY_DOMAIN): Redactor {
  const label = new RegExp(`\\b[A-Za-z0-9-]+\\.${escape(domain)}\\b`, 'g')
  const named = host && !/^\d{1,3}(\.\d{1,3}){3}$/.test(host) && !host.includes(':') ? new RegExp(`(?<![\\w.-])${escape(host)}(?![\\w-])`, 'gi') : null
  return (text) => {
    let out = text.replace(IPV4, '<address>').replace(MAC, '<mac>')
    out = out.replace(IPV6, (m) => (m === '::' ? m : '<address>'))
    if (named) out = out.replace(named, '<address>')
    out = out.replace(label, `<id>.${domain}`)
    return out.replace(MAC_QUERY, '$1<removed>')
  }
}

export function strip(value: unknown, redact: Redactor): unknown {
  if (Array.isArray(value)) return value.map((v) => strip(v, redact))
  if (value && typeof value === 'object') {
    const out: Record<string, unknown> = {}
    for (const [k, v] of Object.entries(value)) if (!PRIVATE_KEYS.has(k)) out[k] = strip(v, redact)
    return out
  }
  return typeof value === 'string' ? redact(value) : value
}

export function decodeEntities(text: string): string {
  return text
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&apos;/g, "'")
    .replace(/&amp;/g, '&')
}

// Application log lines in either of two forms: every part in brackets
// ("[2026-12-16][10:11:12][dorvane_lib][INFO] Connected."), or as this
// program writes them, a plain time stamp with milliseconds and the target
// and the level in brackets ("2026-12-16 10:11:12.345 [dorvane_lib] [info]
// Connected."). Either becomes "2026-12-16 10:11:12 Connected.".
const BRACKETED_LINE = /^(?:\[(\d{4}-\d{2}-\d{2})\])?\[(\d{2}:\d{2}:\d{2})\]\[[^\]]*\]\[([^\]]*)\](.*)$/
const STAMPED_LINE = /^(?:(\d{4}-\d{2}-\d{2}) )?(\d{2}:\d{2}:\d{2})(?:\.\d+)? \[[^\]]*\] \[([^\]]*)\](.*)$/
// The program's own level names, as the bracketed form spells them.
const LEVELS: Record<string, string> = { warning: 'WARN', critical: 'ERROR' }

export function appLine(line: string): string {
  const m = BRACKETED_LINE.exec(line) ?? STAMPED_LINE.exec(line)
  if (!m) return line
  const [, date, time, named, message] = m
  const level = LEVELS[named] ?? named.toUpperCase()
  return `${date ? `${date} ` : ''}${time} ${level === 'INFO' ? '' : `${level} `}${message.trimStart()}`
}

export interface ReportInput {
  status: Status | null
  version: string
  logTail: string[]
  hello: string | null
  unitInfo: UnitInfo | null
  unitLog: string[]
  // The connected unit's host, redacted wherever it appears.
  host?: string | null
  domain?: string
}

function statusObject(status: Status, redact: Redactor): unknown {
  const raw = status.raw && typeof status.raw === 'object' && !Array.isArray(status.raw) ? { ...(status.raw as Record<string, unknown>) } : status.raw
  if (raw && typeof raw === 'object' && !Array.isArray(raw)) {
    const obj = raw as Record<string, unknown>
    if (Array.isArray(obj.favourites))
      obj.favourites = obj.favourites.map((f) =>
        f && typeof f === 'object' && 'name' in f ? decodeEntities(String((f as { name: unknown }).name)) : typeof f === 'string' ? decodeEntities(f) : f,
      )
    if (typeof obj.station === 'string') obj.station = decodeEntities(obj.station)
  }
  return strip(raw, redact)
}

export function buildDeviceReport(input: ReportInput): string {
  const { status, version, hello, unitInfo } = input
  const redact = redactor(input.host ?? null, input.domain)
  const header: string[] = [`Dorvane ${version}`]
  header.push(`Device: ${status ? (status.family === 'bSeries' ? 'Viroziv B-series' : 'Helix') : 'none connected'}`)
  if (status) {
    if (hello) header.push(`Search reply: ${redact(hello)}`)
    const firmware = status.version ?? unitInfo?.version
    if (firmware) header.push(`Firmware: ${firmware}`)
    if (unitInfo) header.push(`Unit information: ${JSON.stringify(strip(unitInfo.raw, redact)) ?? 'null'}`)
    header.push(
      `Status (network names, addresses and the unit's identifiers removed):\n${JSON.stringify(statusObject(status, redact), null, 2) ?? 'null'}`,
    )
  }
  const head = header.filter((l) => l !== '').join('\n')

  const app = input.logTail.map((l) => redact(appLine(l))).slice(-LOG_LINES)
  const unit = status
    ? input.unitLog.map((l) => redact(l.length > UNIT_LINE_MAX ? `${l.slice(0, UNIT_LINE_MAX)}…` : l)).slice(-LOG_LINES)
    : []

  const assemble = () => {
    const parts = [head]
    if (app.length || unit.length) parts.push('Recent log (addresses removed):', ...(app.length ? app : ['(nothing yet)']))
    if (unit.length) parts.push("The unit's own log (addresses removed):", ...unit)
    return parts.join('\n')
  }
  while (app.length || unit.length) {
    const text = assemble()
    if (text.length <= REPORT_MAX) return text
    if (unit.length && unit.length >= app.length) unit.shift()
    else app.shift()
  }
  return head.length <= REPORT_MAX ? head : `${head.slice(0, REPORT_CUT)}\n… (cut short)`
}

// Release versions: Semantic Versioning precedence, and the changelog that
// ships with the page.

export const VERSION = /^\d+\.\d+\.\d+(?:-[0-9A-Za-z]+(?:\.[0-9A-Za-z]+)*)?$/

const NUMERIC = /^\d+$/

function compareNumbers(a: string, b: string): number {
  const x = BigInt(a)
  const y = BigInt(b)
  return x === y ? 0 : x > y ? 1 : -1
}

// Positive when a is newer than b.
export function compareVersions(a: string, b: string): number {
  const [coreA, ...preA] = a.split('-')
  const [coreB, ...preB] = b.split('-')
  const numsA = coreA.split('.')
  const numsB = coreB.split('.')
  for (let i = 0; i < 3; i++) {
    const c = compareNumbers(numsA[i] ?? '0', numsB[i] ?? '0')
    if (c) return c
  }
  const pa = preA.join('-')
  const pb = preB.join('-')
  if (pa === pb) return 0
  if (!pa) return 1
  if (!pb) return -1
  const idsA = pa.split('.')
  const idsB = pb.split('.')
  for (let i = 0; i < Math.max(idsA.length, idsB.length); i++) {
    const x = idsA[i]
    const y = idsB[i]
    if (x === undefined) return -1
    if (y === undefined) return 1
    const nx = NUMERIC.test(x)
    const ny = NUMERIC.test(y)
    if (nx && ny) {
      const c = compareNumbers(x, y)
      if (c) return c
    } else if (nx) return -1
    else if (ny) return 1
    else if (x !== y) return x < y ? -1 : 1
  }
  return 0
}

export interface Release {
  version: string
  date: string
  notes: string
}

export function readChangelog(data: unknown): Release[] {
  if (!Array.isArray(data)) return []
  const out: Release[] = []
  for (const entry of data) {
    if (!entry || typeof entry !== 'object') continue
    const { version, date, notes } = entry as Record<string, unknown>
    if (typeof version !== 'string' || !VERSION.test(version)) continue
    out.push({
      version,
      date: typeof date === 'string' ? date : '',
      notes: typeof notes === 'string' ? notes.trim() : '',
    })
  }
  return out
}

export async function fetchChangelog(): Promise<Release[]> {
  try {
    const reply = await fetch('/changelog.json', { cache: 'no-store' })
    if (!reply.ok) return []
    return readChangelog(await reply.json())
  } catch {
    return []
  }
}

// The releases the running version has seen, in the file's order.
export function releasesUpTo(releases: Release[], current: string): Release[] {
  return releases.filter((r) => !VERSION.test(current) || compareVersions(r.version, current) <= 0)
}

export const CHANGELOG_FIRST = 5
export const CHANGELOG_STEP = 10

export function olderButton(hidden: number): string {
  const k = Math.min(CHANGELOG_STEP, hidden)
  const word = k === 1 ? 'version' : 'versions'
  return `Show ${k} older ${word}${hidden > k ? ` of ${hidden}` : ''}`
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/
const BRITISH = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' })

export function britishDate(text: string): string {
  const m = DATE.exec(text)
  if (!m) return ''
  const at = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  const day = new Date(at)
  if (Number.isNaN(at) || day.getUTCMonth() !== Number(m[2]) - 1) return ''
  return BRITISH.format(day)
}

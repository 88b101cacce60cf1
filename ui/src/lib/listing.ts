// SD-card listing rules shared by the panes and the save flows.

export const CARD_ROOT = '/sdcard'
export const COVER_FILES = ['art.jpg', 'cover.jpg', 'folder.jpg']

export function isCoverFile(entry: { name: string; kind: string }): boolean {
  return entry.kind === 'file' && COVER_FILES.includes(entry.name.toLowerCase())
}

// The name up to its last dot, unless that dot is its first character.
export function stripExtension(name: string): string {
  const dot = name.lastIndexOf('.')
  return dot > 0 ? name.slice(0, dot) : name
}

export function joinPath(folder: string, name: string): string {
  return `${folder.replace(/\/+$/, '')}/${name}`
}

export const UNPLAYABLE_EXTENSIONS = [
  'jpg', 'jpeg', 'png', 'gif', 'bmp', 'txt', 'log', 'cue', 'nfo', 'pdf', 'ini', 'db', 'dat', 'xml', 'json',
]
export const HIDDEN_NAMES = ['system volume information', '$recycle.bin', 'lost.dir', 'found.000']

export function isHidden(name: string): boolean {
  return name.startsWith('.') || HIDDEN_NAMES.includes(name.toLowerCase())
}

// The text after the last dot, unless that dot is the name's first character.
export function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf('.')
  return dot > 0 ? name.slice(dot + 1) : null
}

export function isPlayable(entry: { name: string; kind: string }): boolean {
  if (entry.kind === 'folder') return true
  const ext = extensionOf(entry.name)
  return ext === null || !UNPLAYABLE_EXTENSIONS.includes(ext.toLowerCase())
}

// Paths outside the card lead back to its root.
export function parentPath(path: string): string {
  if (path === CARD_ROOT || !path.startsWith(`${CARD_ROOT}/`)) return CARD_ROOT
  return path.slice(0, path.lastIndexOf('/'))
}

export interface Crumb {
  name: string
  path: string
}

export function crumbsOf(path: string): Crumb[] {
  const crumbs: Crumb[] = [{ name: 'SD Card', path: CARD_ROOT }]
  let at = CARD_ROOT
  for (const part of path.slice(CARD_ROOT.length).split('/')) {
    if (!part) continue
    at = `${at}/${part}`
    crumbs.push({ name: part, path: at })
  }
  return crumbs
}

export function matchesFilter(filter: string, ...texts: Array<string | null | undefined>): boolean {
  const wanted = filter.trim().toLowerCase()
  if (!wanted) return true
  return texts.some((text) => !!text && text.toLowerCase().includes(wanted))
}

// "Track 2" before "Track 10", with case and accents ignored.
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' })
export const naturalCompare = (a: string, b: string): number => collator.compare(a, b)

export function sortByName<T extends { name: string }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => naturalCompare(a.name, b.name))
}

// What a folder shows: no hidden entries or cover files, the filter applied
// to the whole name, folders first.
export function listing<T extends { name: string; kind: string }>(entries: readonly T[], filter = ''): T[] {
  const wanted = filter.trim().toLowerCase()
  const shown = entries.filter(
    (e) => !isHidden(e.name) && !isCoverFile(e) && e.name.toLowerCase().includes(wanted),
  )
  return [
    ...sortByName(shown.filter((e) => e.kind === 'folder')),
    ...sortByName(shown.filter((e) => e.kind !== 'folder')),
  ]
}

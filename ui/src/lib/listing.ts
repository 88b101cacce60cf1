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

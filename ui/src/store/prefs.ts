// The user's preferences, kept whole in browser storage under "helix-prefs".

export const PREFS_KEY = 'helix-prefs'

export type Appearance = 'system' | 'light' | 'dark'

export interface Prefs {
  visualiser: boolean
  microphone: boolean
  mediaKeys: boolean
  keepInTray: boolean
  stage: string
  stageCycle: boolean
  stageCycleSeconds: number
  idleVisualiser: boolean
  appearance: Appearance | string
}

export function defaultPrefs(): Prefs {
  return {
    visualiser: true,
    microphone: false,
    mediaKeys: false,
    keepInTray: true,
    stage: 'bloom',
    stageCycle: false,
    stageCycleSeconds: 30,
    idleVisualiser: true,
    appearance: 'system',
  }
}

// What the page starts with, and whether the defaults must be written now
// (only when nothing is stored: unreadable text waits for the next change).
export function readPrefs(storage: Pick<Storage, 'getItem'> | null): { prefs: Prefs; writeNow: boolean } {
  let text: string | null = null
  try {
    text = storage?.getItem(PREFS_KEY) ?? null
  } catch {
    return { prefs: defaultPrefs(), writeNow: false }
  }
  if (text === null) return { prefs: defaultPrefs(), writeNow: storage !== null }
  try {
    const stored: unknown = JSON.parse(text)
    if (stored && typeof stored === 'object' && !Array.isArray(stored))
      return { prefs: { ...defaultPrefs(), ...(stored as Partial<Prefs>) }, writeNow: false }
    console.warn("The stored preferences are not an object; using the defaults.")
  } catch (error) {
    console.warn(`The stored preferences could not be read (${String(error)}); using the defaults.`)
  }
  return { prefs: defaultPrefs(), writeNow: false }
}

export function writePrefs(storage: Pick<Storage, 'setItem'> | null, prefs: Prefs): void {
  try {
    storage?.setItem(PREFS_KEY, JSON.stringify(prefs))
  } catch {
    // Storage full or refused: the page keeps working with what it has.
  }
}

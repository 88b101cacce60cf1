import { loadShell } from '../shell'
import type { Snapshot } from './types'

// The store's one way to the core; it grows a wrapper per command.
export interface Bridge {
  snapshot(): Promise<Snapshot>
  subscribe(handler: (snapshot: Snapshot) => void): void
}

// Null when the page runs without the desktop shell (a plain browser).
export async function loadBridge(): Promise<Bridge | null> {
  const [core, event] = await Promise.all([loadShell('core'), loadShell('event')])
  if (!core.available()) return null
  return {
    snapshot: () => core.invoke<Snapshot>('helix_snapshot'),
    subscribe: (handler) => event.listen<Snapshot>('helix:state', handler),
  }
}

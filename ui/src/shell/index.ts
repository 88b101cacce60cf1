// The shell's modules load on demand, so the first screen does not wait for
// them; the entry page hints all four so they are fetched early.
const loaders = {
  core: () => import('./core'),
  event: () => import('./event'),
  window: () => import('./window'),
  opener: () => import('./opener'),
}

type Loaders = typeof loaders
export type ShellModule<K extends keyof Loaders> = Awaited<ReturnType<Loaders[K]>>

export function loadShell<K extends keyof Loaders>(name: K): Promise<ShellModule<K>> {
  return loaders[name]() as Promise<ShellModule<K>>
}

// The store over its real bridge, with the shell's invoke and listen faked:
// every call is recorded with its arguments, and replies are scripted per
// command (a value, or a function of the arguments that may throw or return
// a promise). A command without a reply is refused the way the shell refuses
// an unknown one.
import { vi } from 'vitest'
import { makeBridge } from '../../src/store/bridge'
import { createHelix, type Theme } from '../../src/store/helix'
import type { Snapshot } from '../../src/store/types'

export type Reply = unknown | ((args: Record<string, unknown>, call: number) => unknown)

export function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial))
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: vi.fn((key: string, value: string) => void items.set(key, value)),
    removeItem: (key: string) => void items.delete(key),
    clear: () => items.clear(),
    key: () => null,
    get length() {
      return items.size
    },
  } as Storage & { items: Map<string, string>; setItem: ReturnType<typeof vi.fn> }
}

// A rejection as the core sends it.
export const failure = (message: string, code = 'invalid') => () => Promise.reject({ code, message })

export function fakeShell(replies: Record<string, Reply> = {}, opts: { storage?: Storage; tint?: (url: string) => Promise<string | null> } = {}) {
  const calls: Array<{ name: string; args: Record<string, unknown> }> = []
  const counts: Record<string, number> = {}
  const handlers: Array<(payload: Snapshot) => void> = []
  const invoke = <T>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
    calls.push({ name, args })
    counts[name] = (counts[name] ?? 0) + 1
    if (!(name in replies)) return Promise.reject(`Command ${name} not found`)
    const reply = replies[name]
    try {
      const value = typeof reply === 'function' ? (reply as (a: Record<string, unknown>, n: number) => unknown)(args, counts[name]!) : structuredClone(reply)
      return Promise.resolve(value as T)
    } catch (error) {
      return Promise.reject(error)
    }
  }
  const listen = <T>(_event: string, handler: (payload: T) => void) => {
    handlers.push(handler as unknown as (payload: Snapshot) => void)
  }
  const bridge = makeBridge(invoke, listen)
  const themes: Theme[] = []
  const storage = opts.storage ?? memoryStorage()
  const helix = createHelix({
    loadBridge: async () => bridge,
    storage,
    root: null,
    setTheme: async (theme) => void themes.push(theme),
    tint: opts.tint ?? (async () => null),
  })
  return {
    helix,
    bridge,
    calls,
    storage,
    themes,
    replies,
    names: () => calls.map((c) => c.name),
    of: (name: string) => calls.filter((c) => c.name === name).map((c) => c.args),
    push: (s: Snapshot) => handlers.forEach((h) => h(s)),
  }
}

// Lets promise chains and Vue's watchers run.
export async function settle(times = 10) {
  for (let i = 0; i < times; i++) await Promise.resolve()
}

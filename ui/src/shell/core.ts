import type { ShellBridge } from './bridge'

function bridge(): ShellBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__dorvane
}

// False in a plain browser, where no shell stands behind the page.
export function available(): boolean {
  return bridge() !== undefined
}

export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = bridge()
  if (!shell) return Promise.reject(`no shell to carry ${name}`)
  return shell.invoke(name, args) as Promise<T>
}

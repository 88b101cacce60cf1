import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'

const links: Record<string, string> = JSON.parse(readFileSync(join(__dirname, '..', '..', '..', 'config', 'capability.json'), 'utf8')).links
const invoke = vi.fn(async () => null)

beforeAll(() => {
  const content = JSON.stringify({ appVersion: '1.0.0-beta.5', links })
  Object.assign(globalThis, {
    document: { querySelector: (css: string) => (css === 'meta[name="dorvane:config"]' ? { getAttribute: () => content } : null) },
    window: { __dorvane: { invoke, listen: () => {} } },
  })
})
afterAll(() => {
  delete (globalThis as { document?: unknown }).document
  delete (globalThis as { window?: unknown }).window
})

describe('outside links', () => {
  it('reads the version and the links from the page configuration', async () => {
    const { publicConfig } = await import('../../src/lib/config')
    expect(publicConfig()).toEqual({ appVersion: '1.0.0-beta.5', links })
  })

  it('opens a link by its name through open_url, and refuses a name off the list', async () => {
    const { openLink } = await import('../../src/lib/links')
    await openLink('terms')
    expect(invoke).toHaveBeenCalledWith('open_url', { url: 'https://dorvane.app/terms/' })
    await expect(openLink('https://dorvane.app/')).rejects.toThrow('no link named https://dorvane.app/')
    expect(invoke).toHaveBeenCalledTimes(1)
  })
})

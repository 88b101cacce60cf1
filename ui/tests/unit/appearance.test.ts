import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { runInNewContext } from 'node:vm'
import { describe, expect, it } from 'vitest'

// The shipped pre-paint script itself, run against a fake page.
const source = readFileSync(fileURLToPath(new URL('../../public/appearance.js', import.meta.url)), 'utf8')

function run(stored: string | null | Error): string | null {
  const attributes = new Map<string, string>()
  const localStorage = {
    getItem(key: string) {
      if (stored instanceof Error) throw stored
      return key === 'helix-prefs' ? stored : null
    },
  }
  const document = {
    documentElement: {
      setAttribute: (name: string, value: string) => attributes.set(name, value),
    },
  }
  runInNewContext(source, { window: { localStorage }, document })
  return attributes.get('data-theme') ?? null
}

describe('pre-paint appearance', () => {
  it.each([
    ['a light choice', JSON.stringify({ appearance: 'light', visualiser: true }), 'light'],
    ['a dark choice', JSON.stringify({ appearance: 'dark' }), 'dark'],
    ['the system choice', JSON.stringify({ appearance: 'system' }), null],
    ['an unknown word', JSON.stringify({ appearance: 'sepia' }), null],
    ['a word in other case', JSON.stringify({ appearance: 'Light' }), null],
    ['no appearance key', JSON.stringify({ visualiser: false }), null],
    ['no stored preferences', null, null],
    ['text that is not JSON', '{"appearance": "light"', null],
    ['JSON null', 'null', null],
    ['a JSON string', '"light"', null],
  ])('with %s sets data-theme to %j', (_case, stored, expected) => {
    expect(run(stored)).toBe(expected)
  })

  it('ignores storage that cannot be read', () => {
    expect(run(new Error('SecurityError'))).toBeNull()
  })
})

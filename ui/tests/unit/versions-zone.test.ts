import { afterEach, describe, expect, it } from 'vitest'
import { britishDate } from '../../src/lib/versions'

const zone = process.env.TZ

afterEach(() => {
  if (zone === undefined) delete process.env.TZ
  else process.env.TZ = zone
})

// Node applies a changed TZ to every later date at once.
describe('changelog dates', () => {
  it.each(['Pacific/Kiritimati', 'America/Adak'])('read the same in %s', (name) => {
    process.env.TZ = name
    expect(new Date(Date.UTC(2026, 11, 16)).getDate()).not.toBe(name === 'Pacific/Kiritimati' ? 15 : 16)
    expect(britishDate('2026-12-16')).toBe('16 December 2026')
  })
})

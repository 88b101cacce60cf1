import { describe, expect, it } from 'vitest'
import { britishDate, compareVersions, olderButton, readChangelog, releasesUpTo } from '../../src/lib/versions'

describe('version precedence', () => {
  it.each([
    ['1.0.0', '1.0.0-beta.5'],
    ['1.0.0-beta.10', '1.0.0-beta.9'],
    ['1.0.0-beta.3.1', '1.0.0-beta.3'],
    ['1.0.0-beta', '1.0.0-alpha.9'],
    ['1.0.0-alpha.beta', '1.0.0-alpha.1'],
    ['1.10.0', '1.9.9'],
    ['2.0.0', '1.99.99'],
  ])('%s is newer than %s', (a, b) => {
    expect(compareVersions(a, b)).toBeGreaterThan(0)
    expect(compareVersions(b, a)).toBeLessThan(0)
  })

  it('equal versions compare equal', () => {
    expect(compareVersions('1.0.0-rc.1', '1.0.0-rc.1')).toBe(0)
  })
})

describe('the changelog', () => {
  it('drops entries without a well-formed version and reads missing texts as empty', () => {
    expect(
      readChangelog([
        { version: '1.0.0-beta.5', date: '2026-12-16', notes: '  Hi \n' },
        { version: '1.0', notes: 'x' },
        { version: 3 },
        { version: '1.0.0-beta..1' },
        { version: '0.9.0' },
        null,
      ]),
    ).toEqual([
      { version: '1.0.0-beta.5', date: '2026-12-16', notes: 'Hi' },
      { version: '0.9.0', date: '', notes: '' },
    ])
    expect(readChangelog({ version: '1.0.0' })).toEqual([])
  })

  it('lists nothing newer than the running version', () => {
    const all = readChangelog([{ version: '1.0.0-beta.5' }, { version: '1.0.0-beta.4' }, { version: '1.0.0-beta.3' }])
    expect(releasesUpTo(all, '1.0.0-beta.4').map((r) => r.version)).toEqual(['1.0.0-beta.4', '1.0.0-beta.3'])
  })

  it.each([
    [6, 'Show 6 older versions'],
    [11, 'Show 10 older versions of 11'],
    [1, 'Show 1 older version'],
    [10, 'Show 10 older versions'],
  ])('%i hidden offers "%s"', (hidden, text) => {
    expect(olderButton(hidden)).toBe(text)
  })

  it.each([
    ['2026-12-16', '16 December 2026'],
    ['2026-02-30', ''],
    ['16/12/2026', ''],
    ['', ''],
  ])('the date %s reads "%s"', (date, text) => {
    expect(britishDate(date)).toBe(text)
  })
})

import { describe, expect, it } from 'vitest'
import { pillsWidth, rowFit } from '../../src/components/frame/tabRow'

// The seven labels of a B-series unit as Chromium draws them (px).
const SEVEN = [41, 48, 19, 25, 34, 43, 50]

describe('fitting the tab row', () => {
  it('adds up labels, padding and the gaps between pills', () => {
    expect(pillsWidth([10, 20], 12)).toBe(10 + 20 + 4 * 12 + 2)
    expect(pillsWidth([], 12)).toBe(0)
  })

  it('keeps the full box while the pills keep most of their padding, then the button, then tightens', () => {
    const cases: Array<[number, { pad: number; compact: boolean }]> = [
      [700, { pad: 12, compact: false }],
      [pillsWidth(SEVEN, 10) + 12 + 176, { pad: 10, compact: false }],
      [pillsWidth(SEVEN, 10) + 12 + 175, { pad: 12, compact: true }],
      [pillsWidth(SEVEN, 12) + 12 + 31, { pad: 10, compact: true }],
      [415, { pad: 6, compact: true }],
    ]
    for (const [room, want] of cases) expect(rowFit(room, SEVEN), `${room} px`).toMatchObject(want)
  })

  it('gives the tightest row when nothing fits', () => {
    expect(rowFit(100, SEVEN)).toEqual({ pad: 4, gap: 0, compact: true })
  })
})

// Which rows of a long list the page holds, and where the kept ones stand.
import { describe, expect, it } from 'vitest'
import { rowLayout, rowSpan } from '../../src/lib/rowWindow'
import { timeColumnCells } from '../../src/lib/history'

describe('rowSpan', () => {
  it.each([
    ['the top of a long list', 10000, 0, 480, { start: 0, end: 20 }],
    ['the middle', 10000, 48 * 5000, 48 * 5010, { start: 4990, end: 5020 }],
    ['part of a row at each edge', 10000, 48 * 100 + 20, 48 * 110 + 1, { start: 90, end: 121 }],
    ['the end', 10000, 48 * 9990, 48 * 10000, { start: 9980, end: 10000 }],
    ['a list below the view', 100, -2000, -1000, { start: 0, end: 0 }],
    ['a list above the view', 100, 9000, 9500, { start: 100, end: 100 }],
    ['a short list', 5, 0, 800, { start: 0, end: 5 }],
    ['no rows', 0, 0, 800, { start: 0, end: 0 }],
  ])('%s', (_, count, top, bottom, span) => {
    expect(rowSpan(count, 48, top, bottom, 10)).toEqual(span)
  })
})

describe('rowLayout', () => {
  it('fills the room before and after the span with whole rows', () => {
    expect(rowLayout(1000, 48, { start: 100, end: 103 }, [])).toEqual({
      rows: [100, 101, 102].map((index) => ({ index, top: null })),
      before: 4800,
      after: 897 * 48,
    })
  })

  it('stands kept rows outside the span at their own place, in order', () => {
    const { rows } = rowLayout(1000, 48, { start: 100, end: 102 }, [900, 3, 101, -1, 5000])
    expect(rows).toEqual([
      { index: 3, top: 144 },
      { index: 100, top: null },
      { index: 101, top: null },
      { index: 900, top: 900 * 48 },
    ])
  })

  it('keeps the room of a taller kept row, wherever the span is', () => {
    const heights = new Map([[3, 120]])
    // The tall row above the span: the span starts lower, the list's end stays put.
    const above = rowLayout(1000, 48, { start: 100, end: 102 }, [3, 900], heights)
    expect(above.before).toBe(100 * 48 + 72)
    expect(above.rows.at(-1)).toEqual({ index: 900, top: 900 * 48 + 72 })
    // In the span it takes its own room; rows kept below it stand lower.
    const inside = rowLayout(1000, 48, { start: 0, end: 10 }, [3, 900], heights)
    expect(inside.before).toBe(0)
    expect(inside.rows.at(-1)).toEqual({ index: 900, top: 900 * 48 + 72 })
    expect(inside.after).toBe(990 * 48)
    // Below the span: the room after the span holds it.
    const below = rowLayout(1000, 48, { start: 0, end: 2 }, [3], heights)
    expect(below.after).toBe(998 * 48 + 72)
    for (const layout of [above, inside, below]) {
      const drawn = layout.rows.filter((r) => r.top === null).length * 48 + (layout === inside ? 72 : 0)
      expect(layout.before + drawn + layout.after).toBe(1000 * 48 + 72)
    }
  })

  it('draws no more rows than a list just replaced by a shorter one holds', () => {
    expect(rowLayout(3, 48, { start: 50, end: 80 }, [60]).rows).toEqual([])
    expect(rowLayout(60, 48, { start: 50, end: 80 }, []).rows.map((r) => r.index)).toEqual([...Array(10).keys()].map((i) => 50 + i))
  })
})

describe('timeColumnCells', () => {
  it.each([
    ['en-GB', 5],
    ['en-US', 8],
    ['ja-JP-u-hc-h12', 9],
  ])('%s: %i cells', (locale, cells) => {
    expect(timeColumnCells(locale)).toBe(cells)
  })
})

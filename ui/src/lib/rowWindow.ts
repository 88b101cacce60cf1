// Which rows of a long list are in the page: those near the view, plus the
// rows kept whatever the scroll (the focused one, a form or a question opened
// in place). Every other row is empty room of its fixed height, so the list
// keeps its whole height and its scroll bar.

// Rows beyond each edge of the view: room for a wheel step, or a Tab press,
// before the next update.
export const OVERSCAN = 10
// Rows shown before the list's place in the window is known.
export const FIRST_ROWS = 40

export interface RowSpan {
  start: number
  end: number
}

// The rows from `start` to `end` (end excluded) that meet the view from
// `top` to `bottom`, in pixels from the list's own top, with `overscan` rows
// more each way.
export function rowSpan(count: number, rowHeight: number, top: number, bottom: number, overscan = OVERSCAN): RowSpan {
  if (count <= 0) return { start: 0, end: 0 }
  const clamp = (n: number) => Math.max(0, Math.min(count, n))
  const start = clamp(Math.floor(top / rowHeight) - overscan)
  const end = Math.max(start, clamp(Math.ceil(bottom / rowHeight) + overscan))
  return { start, end }
}

export interface Placed {
  index: number
  // Set for a kept row outside the span: its top in the list, in pixels.
  top: number | null
}

export interface RowLayout {
  rows: Placed[]
  // The empty room before the span's first row and after its last.
  before: number
  after: number
}

// The rows to draw, in order. Kept rows outside the span stand at their own
// place; a kept row taller than the others (`heights`, by index) moves what
// follows it by the difference.
export function rowLayout(
  count: number,
  rowHeight: number,
  given: RowSpan,
  kept: Iterable<number>,
  heights: ReadonlyMap<number, number> = new Map(),
): RowLayout {
  // The span may be of a longer list that was just replaced.
  const end = Math.min(given.end, count)
  const span = { start: Math.min(given.start, end), end }
  const keep = [...new Set(kept)].filter((i) => i >= 0 && i < count).sort((a, b) => a - b)
  const extra = (i: number) => Math.max(0, (heights.get(i) ?? rowHeight) - rowHeight)
  const offset = (i: number) => i * rowHeight + keep.filter((k) => k < i).reduce((sum, k) => sum + extra(k), 0)
  const outside = keep.filter((i) => i < span.start || i >= span.end)
  const rows: Placed[] = []
  for (const i of outside) if (i < span.start) rows.push({ index: i, top: offset(i) })
  for (let i = span.start; i < span.end; i++) rows.push({ index: i, top: null })
  for (const i of outside) if (i >= span.end) rows.push({ index: i, top: offset(i) })
  return {
    rows,
    before: offset(span.start),
    after: offset(count) - offset(span.end),
  }
}

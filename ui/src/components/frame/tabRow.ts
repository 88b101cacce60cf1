// How the library column's row of tab pills and filter box fits its width.
export interface RowFit {
  // Each pill's padding on either side of its label, and the space between pills (px).
  pad: number
  gap: number
  // The filter box is a button that opens it over the row.
  compact: boolean
}

// From the roomiest to the tightest. The full box is kept only while the
// pills keep most of their padding: a filter at hand matters less than tabs
// that read as tabs.
const PADS = [12, 10, 8, 6, 4]
const FULL_BOX_PADS = 2
export const PILL_GAP = 2
// Between the pills and the box (the row's own gap), the narrowest box that
// shows its longest placeholder whole, and the button that stands for it.
export const ROW_GAP = 12
export const FULL_BOX_MIN = 176
export const OPENER = 32

export const WIDEST_FIT: RowFit = { pad: PADS[0], gap: PILL_GAP, compact: false }

export function pillsWidth(labels: number[], pad: number, gap = PILL_GAP): number {
  return labels.reduce((sum, w) => sum + w + 2 * pad, 0) + gap * Math.max(0, labels.length - 1)
}

// `room`: the row's width inside its padding; `labels`: each pill label's width.
export function rowFit(room: number, labels: number[]): RowFit {
  for (const pad of PADS.slice(0, FULL_BOX_PADS)) {
    if (pillsWidth(labels, pad) + ROW_GAP + FULL_BOX_MIN <= room) return { pad, gap: PILL_GAP, compact: false }
  }
  for (const pad of PADS) {
    if (pillsWidth(labels, pad) + ROW_GAP + OPENER <= room) return { pad, gap: PILL_GAP, compact: true }
  }
  // Nothing fits (no window from the two-column width down is this narrow):
  // the tightest, still whole.
  return { pad: PADS[PADS.length - 1], gap: 0, compact: true }
}

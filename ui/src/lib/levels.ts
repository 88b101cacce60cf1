// The visualiser's 40 levels: a synthetic rhythm, or the microphone's
// spectrum folded so the middle bars carry the bass and both halves mirror.

export const BARS = 40
export const FLOOR = 0.06
export const IDLE_GAIN = 0.12
const RISE = 0.35
const FALL = 0.12

export function distance(i: number): number {
  return Math.abs(i - 19.5) / 20
}

export function syntheticLevel(i: number, t: number): number {
  const wave = Math.sin(2.1 * t + 0.55 * i) * 0.5 + Math.sin(3.7 * t - 0.31 * i) * 0.3 + Math.sin(0.9 * t + 1.3 * i) * 0.2
  return (0.5 + wave * 0.5) * (1 - 0.65 * distance(i))
}

export function microphoneLevel(i: number, spectrum: ArrayLike<number>): number {
  const bin = Math.floor(distance(i) * spectrum.length * 0.6)
  return Math.pow((spectrum[bin] ?? 0) / 255, 1.4)
}

// One frame: each level moves towards its target, faster up than down.
export function stepLevels(levels: Float32Array | number[], source: (i: number) => number, gain: number): void {
  for (let i = 0; i < BARS; i++) {
    const target = Math.max(FLOOR, source(i) * gain)
    const now = levels[i]!
    levels[i] = now + (target - now) * (target > now ? RISE : FALL)
  }
}

export function mean(levels: ArrayLike<number>): number {
  let sum = 0
  for (let i = 0; i < levels.length; i++) sum += levels[i]!
  return levels.length ? sum / levels.length : 0
}

// The hue of the store's tint ("hsl(200 60% 60%)"), or amber without one.
export function baseHue(tint: string | null | undefined): number {
  const m = /^hsl\((\d+)/.exec(tint ?? '')
  return m ? Number(m[1]) : 36
}

// The bars under the cover as one outline: 40 bars of `barWidth` spread over
// `width` (the first at the left edge, the last at the right), each centred
// on the strip's middle line and as tall as its level of `height`, with fully
// rounded ends. Drawn as the clip of a single accent strip, so that a beat
// changes one paint-only property and repaints the strip alone.
export function barsOutline(levels: ArrayLike<number>, width: number, height: number, barWidth = 3): string {
  const count = levels.length
  const step = count > 1 ? (width - barWidth) / (count - 1) : 0
  const r = barWidth / 2
  let d = ''
  for (let i = 0; i < count; i++) {
    const tall = Math.min(height, Math.max(0, (levels[i] ?? 0) * height))
    // Ends as round as the bar is wide, flatter when the bar is shorter than that.
    const end = Math.min(r, tall / 2)
    const x = round(i * step)
    const top = round((height - tall) / 2)
    d += `M${x} ${round(top + end)}a${r} ${round(end)} 0 0 1 ${barWidth} 0v${round(tall - 2 * end)}a${r} ${round(end)} 0 0 1 ${-barWidth} 0z`
  }
  return d
}

const round = (v: number) => Math.round(v * 100) / 100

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

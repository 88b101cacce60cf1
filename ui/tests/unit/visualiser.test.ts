import { describe, expect, it } from 'vitest'
import { BARS, barsOutline, baseHue, FLOOR, IDLE_GAIN, microphoneLevel, stepLevels, syntheticLevel } from '../../src/lib/levels'
import { STYLES, styleIndex, type Frame } from '../../src/components/visualiser/styles'

// A 2D context that records every call and checks that no number it is given
// is NaN or infinite.
function recordingContext() {
  const bad: string[] = []
  let calls = 0
  const state: Record<string, unknown> = { shadowBlur: 0 }
  const check = (name: string, args: unknown[]) => {
    calls++
    for (const a of args) if (typeof a === 'number' && !Number.isFinite(a)) bad.push(`${name}(${args.join(', ')})`)
  }
  const gradient = { addColorStop: (...args: unknown[]) => check('addColorStop', args) }
  const context = new Proxy(state, {
    get(target, key: string) {
      if (key in target) return target[key]
      return (...args: unknown[]) => {
        check(key, args)
        return key === 'createLinearGradient' ? gradient : undefined
      }
    },
    set(target, key: string, value) {
      if (typeof value === 'number') check(`set ${key}`, [value])
      if (typeof value === 'string' && /NaN|Infinity/.test(value)) bad.push(`${key} = ${value}`)
      target[key] = value
      return true
    },
  })
  return { context: context as unknown as CanvasRenderingContext2D, bad, calls: () => calls, state }
}

describe('the bars outline', () => {
  it('spreads the bars edge to edge and makes each as tall as its level, ends rounded', () => {
    // Widths 316 (a 320 px column less its padding) and 3 bars: steps of 156.5 px.
    expect(barsOutline([0.5, 1.4, 0.06], 316, 36)).toBe(
      'M0 10.5a1.5 1.5 0 0 1 3 0v15a1.5 1.5 0 0 1 -3 0z' +
        // Levels above 1 stand as tall as the strip.
        'M156.5 1.5a1.5 1.5 0 0 1 3 0v33a1.5 1.5 0 0 1 -3 0z' +
        // A bar shorter than it is wide has flatter ends and no straight part.
        'M313 18a1.5 1.08 0 0 1 3 0v0a1.5 1.08 0 0 1 -3 0z',
    )
  })

  it('draws every bar of the shared levels', () => {
    const outline = barsOutline(new Float32Array(BARS).fill(FLOOR), 316, 36)
    expect(outline.match(/M/g)).toHaveLength(BARS)
    expect(outline).not.toMatch(/NaN|Infinity/)
  })
})

describe('the levels', () => {
  it('settle at the idle share of the synthetic rhythm, never below the floor', () => {
    const levels = new Float32Array(BARS).fill(FLOOR)
    const t = 3.3
    for (let frame = 0; frame < 400; frame++) stepLevels(levels, (i) => syntheticLevel(i, t), IDLE_GAIN)
    for (let i = 0; i < BARS; i++) {
      expect(levels[i]).toBeCloseTo(Math.max(FLOOR, syntheticLevel(i, t) * IDLE_GAIN), 4)
      expect(levels[i]).toBeGreaterThanOrEqual(FLOOR - 1e-6)
    }
  })

  it('rise faster than they fall', () => {
    const up = [0.1]
    stepLevels(up, () => 1.1, 1)
    expect(up[0]).toBeCloseTo(0.1 + 0.35)
    const down = [1.1]
    stepLevels(down, () => 0.1, 1)
    expect(down[0]).toBeCloseTo(1.1 - 0.12)
  })

  it('put the lowest frequencies in the middle and mirror the halves', () => {
    const spectrum = Uint8Array.from({ length: 128 }, (_, i) => 255 - i)
    expect(microphoneLevel(19, spectrum)).toBe(microphoneLevel(20, spectrum))
    expect(microphoneLevel(0, spectrum)).toBe(microphoneLevel(39, spectrum))
    // Bar 19 lies 0.025 from the middle: bin floor(0.025 × 128 × 0.6) = 1.
    expect(microphoneLevel(19, spectrum)).toBeCloseTo(Math.pow(254 / 255, 1.4))
    // Bar 0 lies 0.975 from the middle: bin floor(0.975 × 128 × 0.6) = 74.
    expect(microphoneLevel(0, spectrum)).toBeCloseTo(Math.pow((255 - 74) / 255, 1.4))
  })

  it('take the base hue from the tint', () => {
    expect(baseHue('hsl(212 60% 60%)')).toBe(212)
    expect(baseHue(null)).toBe(36)
    expect(baseHue('rgb(1, 2, 3)')).toBe(36)
  })
})

describe('the stage styles', () => {
  it('are the fifteen, in order, and an unknown id starts on the first', () => {
    expect(STYLES.map((s) => s.name)).toEqual([
      'Bloom', 'Spectrum', 'Ribbons', 'Starfield', 'Kaleidoscope', 'Aurora', 'Spiral', 'Orbit',
      'Lights', 'Tunnel', 'Scope', 'Ripples', 'Flower', 'Sunburst', 'Constellation',
    ])
    expect(STYLES.map((s) => s.id)).toEqual(STYLES.map((s) => s.name.toLowerCase()))
    expect(styleIndex('tunnel')).toBe(9)
    expect(styleIndex('nope')).toBe(0)
  })

  const fills: Array<[string, (i: number) => number]> = [
    ['silent', () => 0],
    ['full', () => 1],
    ['random', () => Math.random() * 1.2],
  ]
  for (const style of STYLES) {
    it(`${style.id} paints finite values at any size and leaves no glow behind`, () => {
      for (const [kind, fill] of fills) {
        for (const [width, height] of [
          [1, 1],
          [1920, 1080],
        ]) {
          const rec = recordingContext()
          const levels = Array.from({ length: BARS }, (_, i) => fill(i))
          const frame: Frame = {
            context: rec.context,
            width: width!,
            height: height!,
            scale: 1.25,
            seconds: 12.5,
            levels,
            loudness: levels.reduce((a, b) => a + b, 0) / BARS,
            hue: 36,
          }
          style.paint(frame)
          expect(rec.bad).toEqual([])
          if (kind === 'full') expect(rec.calls()).toBeGreaterThan(0)
          expect(rec.state.shadowBlur).toBe(0)
        }
      }
    })
  }
})

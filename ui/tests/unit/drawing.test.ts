import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { blurPixels, boxRadiusFor, coverCrop, saturatePixels } from '../../src/lib/blur'

// Square RGBA pixels of one colour.
function plain(size: number, rgba: [number, number, number, number]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(size * size * 4)
  for (let i = 0; i < data.length; i += 4) data.set(rgba, i)
  return data
}
const at = (data: Uint8ClampedArray, size: number, x: number, y: number) => [...data.slice((y * size + x) * 4, (y * size + x) * 4 + 4)]

describe('the backdrop picture', () => {
  it('blurs as a live filter does: the colour kept, the edges fading into what lies outside', () => {
    const size = 64
    const data = plain(size, [200, 100, 50, 255])
    blurPixels(data, size, size, 8)
    expect(at(data, size, 32, 32)).toEqual([200, 100, 50, 255])
    const [r, g, b, a] = at(data, size, 0, 32)
    expect([r, g, b]).toEqual([200, 100, 50])
    expect(a).toBeGreaterThan(64)
    expect(a).toBeLessThan(192)
  })

  it('spreads a spot of light over about the blur radius, and no further than three boxes', () => {
    const size = 81
    const data = plain(size, [0, 0, 0, 255])
    for (let y = 36; y <= 44; y++) for (let x = 36; x <= 44; x++) data.set([255, 255, 255, 255], (y * size + x) * 4)
    blurPixels(data, size, size, 8)
    const centre = at(data, size, 40, 40)[0]!
    expect(centre).toBeGreaterThan(20)
    expect(centre).toBeLessThan(255)
    expect(at(data, size, 52, 40)[0]).toBeGreaterThan(0)
    expect(at(data, size, 52, 40)[0]).toBeLessThan(centre)
    expect(at(data, size, 44 + 3 * boxRadiusFor(8) + 1, 40)[0]).toBe(0)
  })

  it.each([
    ['grey stays grey', [120, 120, 120, 255], 1.5, [120, 120, 120, 255]],
    ['amount 1 changes nothing', [200, 40, 90, 255], 1, [200, 40, 90, 255]],
    ['a colour grows more vivid', [200, 100, 100, 255], 1.5, [239, 89, 89, 255]],
  ] as const)('saturates: %s', (_, rgba, amount, want) => {
    const data = new Uint8ClampedArray(rgba)
    saturatePixels(data, amount)
    expect([...data]).toEqual(want)
  })

  it.each([
    ['a wide picture in a tall box loses its sides', [400, 200], [100, 200], [150, 0, 100, 200]],
    ['a tall picture in a wide box loses top and bottom', [200, 400], [200, 100], [0, 150, 200, 100]],
    ['the same shape keeps all of it', [300, 200], [150, 100], [0, 0, 300, 200]],
  ] as const)('crops as object-fit cover: %s', (_, [pw, ph], [bw, bh], want) => {
    expect(coverCrop(pw, ph, bw, bh)).toEqual(want)
  })
})

describe('the drawing beat', () => {
  let frames: ((t: number) => void)[] = []
  beforeEach(() => {
    vi.useFakeTimers()
    frames = []
    vi.stubGlobal('requestAnimationFrame', (fn: (t: number) => void) => frames.push(fn))
    vi.stubGlobal('cancelAnimationFrame', () => {})
  })
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.useRealTimers()
    vi.resetModules()
  })
  // A 60 Hz display for `ms`: timers run, and each frame runs what asked for it.
  function display(ms: number): void {
    for (let t = 0; t < ms; t += 1000 / 60) {
      vi.advanceTimersByTime(1000 / 60)
      const now = frames
      frames = []
      for (const fn of now) fn(performance.now())
    }
  }

  // Animation frames would keep the display link ticking at 60 Hz between beats.
  it('beats about 8 times a second on a timer alone, every watcher in the one task, and stops when the last goes', async () => {
    const { onBeat } = await import('../../src/lib/beat')
    const a: number[] = []
    const b: number[] = []
    let asked = 0
    vi.stubGlobal('requestAnimationFrame', () => ++asked)
    const offA = onBeat((t) => a.push(t))
    const offB = onBeat((t) => b.push(t))
    display(1000)
    expect(a.length).toBeGreaterThanOrEqual(7)
    expect(a.length).toBeLessThanOrEqual(9)
    expect(b).toEqual(a)
    expect(asked).toBe(0)
    offA()
    offB()
    display(500)
    expect(a.length + b.length).toBe(2 * b.length)
    expect(frames).toEqual([])
    expect(vi.getTimerCount()).toBe(0)
  })
})

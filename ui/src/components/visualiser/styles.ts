// The full-window visualiser's drawing styles. Each paints one frame over
// the trail that the stage has already zoomed, turned and darkened.

export interface Frame {
  context: CanvasRenderingContext2D
  width: number
  height: number
  scale: number
  seconds: number
  levels: ArrayLike<number>
  loudness: number
  hue: number
}

export interface Trail {
  zoom: number
  turn: number
  keep: number
}

export interface StageStyle {
  id: string
  name: string
  trail: Trail
  paint: (frame: Frame) => void
}

const TAU = Math.PI * 2

function glow(f: Frame, colour: string, blur: number): void {
  const c = f.context
  c.shadowColor = colour
  c.shadowBlur = blur * f.scale
  c.strokeStyle = colour
  c.fillStyle = colour
}

function unglow(f: Frame): void {
  f.context.shadowBlur = 0
}

// Levels mirrored around a full turn: 80 steps, bar m or bar 79 - m.
function mirrored(levels: ArrayLike<number>, k: number): number {
  const m = k % 80
  return levels[m < 40 ? m : 79 - m]!
}

function ring(f: Frame, radius: number, depth: number, angle: number): void {
  const c = f.context
  const cx = f.width / 2
  const cy = f.height / 2
  c.beginPath()
  for (let k = 0; k <= 80; k++) {
    const a = (TAU * k) / 80 + angle
    const r = radius * (1 + mirrored(f.levels, k) * depth)
    const x = cx + Math.cos(a) * r
    const y = cy + Math.sin(a) * r
    if (k === 0) c.moveTo(x, y)
    else c.lineTo(x, y)
  }
  c.closePath()
  c.stroke()
}

function dot(c: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  c.beginPath()
  c.arc(x, y, Math.max(0, r), 0, TAU)
  c.fill()
}

const small = (f: Frame) => Math.min(f.width, f.height)

export const STYLES: StageStyle[] = [
  {
    id: 'bloom',
    name: 'Bloom',
    trail: { zoom: 0.012, turn: 0.004, keep: 0.93 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineJoin = 'round'
      c.lineWidth = 2.2 * f.scale
      glow(f, `hsl(${f.hue} 90% 64%)`, 18)
      ring(f, m * (0.13 + 0.05 * f.loudness), 1.1, 0.3 * f.seconds)
      c.lineWidth = 1.6 * f.scale
      glow(f, `hsl(${f.hue + 150} 85% 66%)`, 18)
      ring(f, 0.06 * m, 1.8, -0.45 * f.seconds)
      unglow(f)
    },
  },
  {
    id: 'spectrum',
    name: 'Spectrum',
    trail: { zoom: 0.006, turn: 0, keep: 0.9 },
    paint(f) {
      const c = f.context
      const column = f.width / 40
      const middle = f.height / 2
      for (let s = 0; s < 40; s++) {
        const half = f.levels[s]! * 0.36 * f.height
        glow(f, `hsl(${f.hue + (90 * s) / 40}, 88%, 62%)`, 10)
        c.fillRect(s * column + 0.22 * column, middle - half, 0.56 * column, half * 2)
      }
      unglow(f)
    },
  },
  {
    id: 'ribbons',
    name: 'Ribbons',
    trail: { zoom: 0.01, turn: -0.0015, keep: 0.92 },
    paint(f) {
      const c = f.context
      c.lineJoin = 'round'
      for (let r = 0; r < 3; r++) {
        glow(f, `hsl(${f.hue + 70 * r}, 88%, ${62 + 4 * r}%)`, 14)
        c.lineWidth = (2.4 - 0.5 * r) * f.scale
        c.beginPath()
        for (let k = 0; k <= 120; k++) {
          const s = k / 120
          const level = f.levels[Math.floor(39 * s)]!
          const x = s * f.width
          const y =
            f.height / 2 +
            (Math.sin(s * (5 + 3 * r) + f.seconds * (1.1 + 0.6 * r)) + 0.4 * Math.sin(13 * s - 0.7 * f.seconds)) *
              f.height *
              (0.05 + 0.2 * level + 0.06 * f.loudness) *
              (1 - 0.2 * r)
          if (k === 0) c.moveTo(x, y)
          else c.lineTo(x, y)
        }
        c.stroke()
      }
      unglow(f)
    },
  },
  {
    id: 'starfield',
    name: 'Starfield',
    trail: { zoom: 0.03, turn: 0.006, keep: 0.94 },
    paint(f) {
      const m = small(f)
      for (let b = 0; b < 40; b++) {
        const level = f.levels[b]!
        if (level < 0.25) continue
        const a = 2.399963 * b + 0.4 * f.seconds
        const d = m * (0.04 + 0.1 * level)
        glow(f, `hsl(${f.hue + 6 * b}, 90%, 70%)`, 12)
        dot(f.context, f.width / 2 + Math.cos(a) * d, f.height / 2 + Math.sin(a) * d, (1 + 2.5 * level) * f.scale)
      }
      unglow(f)
    },
  },
  {
    id: 'kaleidoscope',
    name: 'Kaleidoscope',
    trail: { zoom: 0.009, turn: 0.003, keep: 0.93 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineJoin = 'round'
      c.lineWidth = 1.8 * f.scale
      for (let s = 0; s < 8; s++) {
        glow(f, `hsl(${f.hue + 18 * s}, 88%, 64%)`, 12)
        c.save()
        c.translate(f.width / 2, f.height / 2)
        c.rotate((s * Math.PI) / 4 + 0.15 * f.seconds)
        if (s % 2 === 1) c.scale(1, -1)
        c.beginPath()
        for (let n = 0; n < 40; n++) {
          const a = (n / 40) * (Math.PI / 4)
          const d = m * (0.06 + 0.3 * f.levels[n]!)
          const x = Math.cos(a) * d
          const y = Math.sin(a) * d
          if (n === 0) c.moveTo(x, y)
          else c.lineTo(x, y)
        }
        c.stroke()
        c.restore()
      }
      unglow(f)
    },
  },
  {
    id: 'aurora',
    name: 'Aurora',
    trail: { zoom: 0.004, turn: 0, keep: 0.95 },
    paint(f) {
      const c = f.context
      const column = f.width / 40
      const bottom = 0.9 * f.height
      for (let i = 0; i < 40; i++) {
        const tall = f.height * (0.12 + 0.6 * f.levels[i]!)
        const sway = 1.5 * column * Math.sin(0.8 * f.seconds + 0.4 * i)
        const gradient = c.createLinearGradient(0, bottom, 0, bottom - tall)
        gradient.addColorStop(0, `hsl(${f.hue + 3 * i} 85% 60% / 0.22)`)
        gradient.addColorStop(1, `hsl(${f.hue + 90 + 3 * i} 85% 65% / 0)`)
        c.fillStyle = gradient
        c.fillRect(i * column + sway - column, bottom - tall, 3 * column, tall)
      }
    },
  },
  {
    id: 'spiral',
    name: 'Spiral',
    trail: { zoom: 0.004, turn: 0.012, keep: 0.92 },
    paint(f) {
      const m = small(f)
      for (let s = 0; s < 110; s++) {
        const level = f.levels[s % 40]!
        const a = 0.36 * s + 0.6 * f.seconds
        const d = 0.0042 * m * s * (1 + 0.5 * level)
        glow(f, `hsl(${f.hue + 2.2 * s}, 90%, 66%)`, 10)
        dot(f.context, f.width / 2 + Math.cos(a) * d, f.height / 2 + Math.sin(a) * d, (0.8 + 3.2 * level) * f.scale)
      }
      unglow(f)
    },
  },
  {
    id: 'orbit',
    name: 'Orbit',
    trail: { zoom: 0.006, turn: 0.002, keep: 0.9 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineJoin = 'round'
      c.lineWidth = 2 * f.scale
      glow(f, `hsl(${f.hue + 200} 88% 66%)`, 16)
      const R = m * (0.24 + 0.14 * f.loudness)
      const freq = 2 + 1.5 * Math.sin(0.11 * f.seconds)
      c.beginPath()
      for (let k = 0; k <= 240; k++) {
        const o = (TAU * k) / 240
        const radius = R * (0.75 + 0.5 * f.levels[Math.floor((39 * k) / 240)]!)
        const x = f.width / 2 + 1.4 * radius * Math.sin(3 * o + 0.5 * f.seconds)
        const y = f.height / 2 + radius * Math.sin(freq * o)
        if (k === 0) c.moveTo(x, y)
        else c.lineTo(x, y)
      }
      c.stroke()
      unglow(f)
    },
  },
  {
    id: 'lights',
    name: 'Lights',
    trail: { zoom: 0, turn: 0, keep: 0.55 },
    paint(f) {
      const c = f.context
      const a = Math.min(f.width / 40, (0.7 * f.height) / 18)
      const left = (f.width - 40 * a) / 2
      const base = 0.82 * f.height
      for (let n = 0; n < 40; n++) {
        const lit = Math.round(18 * f.levels[n]!)
        for (let k = 0; k < lit; k++) {
          c.fillStyle = `hsl(${f.hue + (110 * k) / 18}, 85%, ${52 + (16 * k) / 18}%)`
          c.fillRect(left + n * a + 0.14 * a, base - (k + 1) * a + 0.14 * a, 0.72 * a, 0.72 * a)
        }
      }
    },
  },
  {
    id: 'tunnel',
    name: 'Tunnel',
    trail: { zoom: 0.045, turn: 0.012, keep: 0.95 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineJoin = 'round'
      c.lineWidth = 2.4 * f.scale
      glow(f, `hsl(${f.hue + 25 * f.seconds}, 90%, 64%)`, 10)
      c.beginPath()
      for (let k = 0; k < 7; k++) {
        const a = (TAU * k) / 6 + 0.5 * f.seconds
        const d = m * (0.05 + 0.1 * f.loudness) * (1 + 0.9 * f.levels[Math.floor((39 * (k % 6)) / 6)]!)
        const x = f.width / 2 + Math.cos(a) * d
        const y = f.height / 2 + Math.sin(a) * d
        if (k === 0) c.moveTo(x, y)
        else c.lineTo(x, y)
      }
      c.stroke()
      unglow(f)
    },
  },
  {
    id: 'scope',
    name: 'Scope',
    trail: { zoom: 0, turn: 0, keep: 0.72 },
    paint(f) {
      const c = f.context
      c.lineJoin = 'round'
      c.lineWidth = 2.2 * f.scale
      glow(f, `hsl(${f.hue + 110} 90% 66%)`, 10)
      c.beginPath()
      for (let k = 0; k <= 200; k++) {
        const s = k / 200
        const y = f.height / 2 + Math.sin(60 * s + 9 * f.seconds) * f.levels[Math.floor(39 * s)]! * 0.3 * f.height
        if (k === 0) c.moveTo(s * f.width, y)
        else c.lineTo(s * f.width, y)
      }
      c.stroke()
      unglow(f)
    },
  },
  {
    id: 'ripples',
    name: 'Ripples',
    trail: { zoom: 0.02, turn: 0, keep: 0.9 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineWidth = 1.6 * f.scale
      const bars = [14, 20, 26]
      for (let l = 0; l < 3; l++) {
        const a = 0.25 * f.seconds + (TAU * l) / 3
        const x = f.width / 2 + Math.cos(a) * 0.2 * m
        const y = f.height / 2 + Math.sin(a) * 0.2 * m
        glow(f, `hsl(${f.hue + 60 * l}, 88%, 66%)`, 12)
        c.beginPath()
        c.arc(x, y, m * (0.01 + 0.07 * f.levels[bars[l]!]! + 0.03 * f.loudness), 0, TAU)
        c.stroke()
      }
      unglow(f)
    },
  },
  {
    id: 'flower',
    name: 'Flower',
    trail: { zoom: 0.007, turn: -0.004, keep: 0.92 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineJoin = 'round'
      c.lineWidth = 2 * f.scale
      glow(f, `hsl(${f.hue + 300} 85% 68%)`, 14)
      const R = m * (0.16 + 0.16 * f.loudness)
      c.beginPath()
      for (let k = 0; k <= 300; k++) {
        const o = (TAU * k) / 300
        const level = f.levels[Math.floor((39 * k) / 300)]!
        const radius = R * (0.35 + Math.abs(Math.cos(2.5 * o + 0.3 * f.seconds)) * (0.8 + level))
        const a = o + 0.1 * f.seconds
        const x = f.width / 2 + Math.cos(a) * radius
        const y = f.height / 2 + Math.sin(a) * radius
        if (k === 0) c.moveTo(x, y)
        else c.lineTo(x, y)
      }
      c.closePath()
      c.stroke()
      unglow(f)
    },
  },
  {
    id: 'sunburst',
    name: 'Sunburst',
    trail: { zoom: 0.003, turn: 0.002, keep: 0.86 },
    paint(f) {
      const c = f.context
      const m = small(f)
      c.lineCap = 'round'
      c.lineWidth = 3 * f.scale
      for (let l = 0; l < 80; l++) {
        const level = mirrored(f.levels, l)
        const a = (TAU * l) / 80 + 0.12 * f.seconds
        const from = 0.07 * m
        const to = m * (0.09 + 0.34 * level)
        glow(f, `hsl(${f.hue + (120 * l) / 80}, 90%, 62%)`, 8)
        c.beginPath()
        c.moveTo(f.width / 2 + Math.cos(a) * from, f.height / 2 + Math.sin(a) * from)
        c.lineTo(f.width / 2 + Math.cos(a) * to, f.height / 2 + Math.sin(a) * to)
        c.stroke()
      }
      unglow(f)
    },
  },
  {
    id: 'constellation',
    name: 'Constellation',
    trail: { zoom: 0.002, turn: 0, keep: 0.8 },
    paint(f) {
      const c = f.context
      const m = small(f)
      const reach = 0.22 * m
      const stars: Array<[number, number]> = []
      for (let r = 0; r < 28; r++) {
        stars.push([
          f.width * (0.5 + 0.44 * Math.sin(f.seconds * (0.11 + 0.013 * r) + 2.1 * r)),
          f.height * (0.45 + 0.36 * Math.cos(f.seconds * (0.09 + 0.017 * r) + 1.3 * r)),
        ])
      }
      c.lineWidth = 1 * f.scale
      for (let a = 0; a < stars.length; a++) {
        for (let b = a + 1; b < stars.length; b++) {
          const d = Math.hypot(stars[a]![0] - stars[b]![0], stars[a]![1] - stars[b]![1])
          if (d >= reach) continue
          c.strokeStyle = `hsl(${f.hue + 180} 80% 70% / ${0.6 * (1 - d / reach)})`
          c.beginPath()
          c.moveTo(stars[a]![0], stars[a]![1])
          c.lineTo(stars[b]![0], stars[b]![1])
          c.stroke()
        }
      }
      for (let r = 0; r < 28; r++) {
        glow(f, `hsl(${f.hue + 5 * r}, 90%, 72%)`, 12)
        dot(c, stars[r]![0], stars[r]![1], (1.2 + 4 * f.levels[r]!) * f.scale)
      }
      unglow(f)
    },
  },
]

// A stored id that names no style starts on the first one.
export function styleIndex(id: string | null | undefined): number {
  return Math.max(0, STYLES.findIndex((s) => s.id === id))
}

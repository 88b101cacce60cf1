// The cover backdrop's blur and saturation, worked out once per picture on a
// small copy of it, so the window shows a finished picture instead of a live
// filter that is worked out again under everything that moves over it.

// Three box blurs of this radius come close to a Gaussian of about the radius.
export function boxRadiusFor(sigma: number): number {
  return Math.max(1, Math.round((Math.sqrt(4 * sigma * sigma + 1) - 1) / 2))
}

// One box blur along rows (step 1) or columns (step width) of RGBA pixels whose
// colour is premultiplied by alpha; what lies outside the picture is transparent.
function boxPass(from: Float32Array, to: Float32Array, width: number, height: number, radius: number, rows: boolean): void {
  const lines = rows ? height : width
  const length = rows ? width : height
  const stride = rows ? 4 : width * 4
  const size = 2 * radius + 1
  for (let line = 0; line < lines; line++) {
    const base = rows ? line * width * 4 : line * 4
    for (let c = 0; c < 4; c++) {
      let sum = 0
      for (let k = 0; k <= Math.min(radius, length - 1); k++) sum += from[base + k * stride + c]!
      for (let i = 0; i < length; i++) {
        to[base + i * stride + c] = sum / size
        const enter = i + radius + 1
        const leave = i - radius
        if (enter < length) sum += from[base + enter * stride + c]!
        if (leave >= 0) sum -= from[base + leave * stride + c]!
      }
    }
  }
}

// Blurs RGBA pixels (as canvas image data gives them) in place.
export function blurPixels(data: Uint8ClampedArray, width: number, height: number, sigma: number): void {
  const radius = boxRadiusFor(sigma)
  const a = new Float32Array(data.length)
  const b = new Float32Array(data.length)
  for (let i = 0; i < data.length; i += 4) {
    const alpha = data[i + 3]! / 255
    a[i] = data[i]! * alpha
    a[i + 1] = data[i + 1]! * alpha
    a[i + 2] = data[i + 2]! * alpha
    a[i + 3] = data[i + 3]!
  }
  for (let pass = 0; pass < 3; pass++) {
    boxPass(a, b, width, height, radius, true)
    boxPass(b, a, width, height, radius, false)
  }
  for (let i = 0; i < data.length; i += 4) {
    const alpha = a[i + 3]!
    const back = alpha > 0 ? 255 / alpha : 0
    data[i] = a[i]! * back
    data[i + 1] = a[i + 1]! * back
    data[i + 2] = a[i + 2]! * back
    data[i + 3] = alpha
  }
}

// The saturate() filter: amount 1 leaves the colours, 1.5 is half as vivid again.
export function saturatePixels(data: Uint8ClampedArray, amount: number): void {
  const s = amount
  const m = [
    0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
    0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
    0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s,
  ]
  for (let i = 0; i < data.length; i += 4) {
    const r = data[i]!
    const g = data[i + 1]!
    const b = data[i + 2]!
    data[i] = m[0]! * r + m[1]! * g + m[2]! * b
    data[i + 1] = m[3]! * r + m[4]! * g + m[5]! * b
    data[i + 2] = m[6]! * r + m[7]! * g + m[8]! * b
  }
}

// The part of a picture that `object-fit: cover` shows in a box: source x, y, width, height.
export function coverCrop(pictureWidth: number, pictureHeight: number, boxWidth: number, boxHeight: number): [number, number, number, number] {
  const scale = Math.max(boxWidth / pictureWidth, boxHeight / pictureHeight)
  const w = boxWidth / scale
  const h = boxHeight / scale
  return [(pictureWidth - w) / 2, (pictureHeight - h) / 2, w, h]
}

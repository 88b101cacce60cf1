// The colour drawn from the now-playing picture: its average over a 12 × 12
// thumbnail, as a hue with a saturation floor so dull covers still tint.

export function tintOf(rgba: ArrayLike<number>): string {
  let r = 0
  let g = 0
  let b = 0
  const n = Math.floor(rgba.length / 4)
  for (let i = 0; i < n; i++) {
    r += rgba[i * 4]!
    g += rgba[i * 4 + 1]!
    b += rgba[i * 4 + 2]!
  }
  if (n > 0) {
    r /= n
    g /= n
    b /= n
  }
  const max = Math.max(r, g, b)
  const min = Math.min(r, g, b)
  const c = max - min
  let hue = 0
  if (c !== 0) {
    if (max === r) hue = 60 * ((((g - b) / c) % 6 + 6) % 6)
    else if (max === g) hue = 60 * ((b - r) / c + 2)
    else hue = 60 * ((r - g) / c + 4)
  }
  hue = ((hue % 360) + 360) % 360
  const saturation = Math.max(45, Math.round((c / 255) * 100))
  return `hsl(${Math.round(hue)} ${saturation}% 60%)`
}

// Decodes a picture address and reads it drawn at 12 × 12; null when it does not decode.
export async function tintOfPicture(url: string): Promise<string | null> {
  try {
    const image = new Image()
    image.src = url
    await image.decode()
    const canvas = document.createElement('canvas')
    canvas.width = 12
    canvas.height = 12
    const context = canvas.getContext('2d', { willReadFrequently: true })
    if (!context) return null
    context.drawImage(image, 0, 0, 12, 12)
    return tintOf(context.getImageData(0, 0, 12, 12).data)
  } catch {
    return null
  }
}

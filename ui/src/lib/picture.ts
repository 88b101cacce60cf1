// Picture replies (helix_art, viroziv_album_art, web_image) come as bare
// bytes; the page names their type from the first bytes so the <img> decodes
// them, and shows them only through blob addresses that it makes itself.

export type Bytes = ArrayBuffer | ArrayBufferView | ArrayLike<number>

export interface Picture {
  type: string
  bytes: Uint8Array
}

function asBytes(reply: Bytes): Uint8Array {
  if (reply instanceof Uint8Array) return reply
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply)
  if (ArrayBuffer.isView(reply)) return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength)
  return Uint8Array.from(reply as ArrayLike<number>)
}

export function sniffType(b: Uint8Array): string {
  if (b[0] === 137 && b[1] === 80) return 'image/png'
  if (b[0] === 71 && b[1] === 73 && b[2] === 70) return 'image/gif'
  if (b[0] === 82 && b[1] === 73 && b[8] === 87 && b[9] === 69) return 'image/webp'
  const head = new TextDecoder('utf-8').decode(b.subarray(0, 256))
  if (head.trimStart().startsWith('<')) return 'image/svg+xml'
  return 'image/jpeg'
}

export function typedPicture(reply: Bytes): Picture {
  const bytes = asBytes(reply)
  return { type: sniffType(bytes), bytes }
}

export function pictureUrl(picture: Picture): string {
  return URL.createObjectURL(new Blob([picture.bytes as BlobPart], { type: picture.type }))
}

export function releaseUrl(url: string): void {
  URL.revokeObjectURL(url)
}

// Builders for the records the core sends, shared by the unit tests and the
// browser tests. Every builder gives a whole record (all keys, in the core's
// order) with the fields given in `over` replaced.

export const UNIT = { host: '192.168.1.50', port: 80 }

// A Helix at rest: nothing playing, no disc, no card.
export function helixStatus(over = {}) {
  return {
    family: 'helix',
    version: '2.41',
    zone: 'Living Room',
    zones: ['Living Room', 'Kitchen'],
    ssid: 'Home',
    ip: '192.168.1.50',
    update: null,
    sdMounted: false,
    cdReady: false,
    playing: false,
    volume: 30,
    source: null,
    artist: null,
    album: null,
    track: null,
    artPath: null,
    artWeb: null,
    qfdMs: null,
    snippetSeconds: 4,
    snippetRate: null,
    radio: true,
    station: null,
    breadcrumbs: null,
    favourites: [],
    shuffle: null,
    position: null,
    length: null,
    remaining: null,
    seekable: false,
    raw: { version: '2.41', zone: 'Living Room', Volume: 30, Playing: 0, SDMounted: 0, cdReady: 0 },
    ...over,
  }
}

// A B-series unit at rest, on its own speakers.
export function bSeriesStatus(over = {}) {
  return {
    family: 'bSeries',
    version: 'B2 1.7',
    zone: 'Viroziv',
    zones: ['Viroziv'],
    ssid: null,
    ip: '192.168.1.60',
    update: null,
    sdMounted: false,
    cdReady: false,
    playing: false,
    volume: 40,
    source: null,
    artist: null,
    album: null,
    track: null,
    artPath: null,
    artWeb: null,
    qfdMs: null,
    snippetSeconds: null,
    snippetRate: null,
    radio: true,
    station: null,
    breadcrumbs: null,
    favourites: [],
    shuffle: false,
    position: null,
    length: null,
    remaining: null,
    seekable: true,
    raw: { background: 'idle', cdstatus: 'No disc' },
    ...over,
  }
}

export function radioItem(name, over = {}) {
  return { name, desc: null, logo: null, kind: 'station', ...over }
}

export function snapshot(over = {}) {
  return { phase: 'searching', device: null, status: null, candidates: [], scan: null, hint: null, retryAt: null, ...over }
}

// Connected to the unit whose status is given (a Helix at rest by default).
export function connected(status = helixStatus(), over = {}) {
  return snapshot({ phase: 'connected', device: status.family === 'bSeries' ? { host: '192.168.1.60', port: 80 } : UNIT, status, ...over })
}

// A real 1 × 1 PNG of the given colour.
export function pngBytes([r, g, b] = [200, 40, 40]) {
  // Built by hand (CRC and Adler checksums included) so the kit needs no image library.
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
    return c >>> 0
  })
  const crc = (bytes) => {
    let c = 0xffffffff
    for (const x of bytes) c = crcTable[(c ^ x) & 255] ^ (c >>> 8)
    return (c ^ 0xffffffff) >>> 0
  }
  const adler = (bytes) => {
    let a = 1
    let s = 0
    for (const x of bytes) {
      a = (a + x) % 65521
      s = (s + a) % 65521
    }
    return ((s << 16) | a) >>> 0
  }
  const u32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255]
  const chunk = (type, data) => {
    const body = [...type].map((ch) => ch.charCodeAt(0)).concat(data)
    return [...u32(data.length), ...body, ...u32(crc(body))]
  }
  const raw = [0, r, g, b]
  // A stored (uncompressed) deflate block holding the one scan line.
  const zlib = [0x78, 0x01, 0x01, raw.length, 0, ~raw.length & 255, 0xff, ...raw, ...u32(adler(raw))]
  return new Uint8Array([
    137, 80, 78, 71, 13, 10, 26, 10,
    ...chunk('IHDR', [...u32(1), ...u32(1), 8, 2, 0, 0, 0]),
    ...chunk('IDAT', zlib),
    ...chunk('IEND', []),
  ])
}

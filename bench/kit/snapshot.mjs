// The snapshot the program publishes once connected to a Helix whose status
// is given, for a bare window that shows the page in the program's state.
// Usage: node snapshot.mjs STATUS_JSON_FILE PORT
import { readFileSync } from 'node:fs'

const [file, port] = process.argv.slice(2)
const s = JSON.parse(readFileSync(file, 'utf8'))
const text = (v) => (typeof v === 'string' && v !== '' ? v : null)
process.stdout.write(JSON.stringify({
  phase: 'connected',
  device: { host: '127.0.0.1', port: Number(port) },
  status: {
    family: 'helix', version: text(s.version), zone: text(s.zone), zones: Array.isArray(s.zones) ? s.zones : [],
    ssid: null, ip: text(s.ip), update: null, sdMounted: Boolean(s.SDMounted), cdReady: Boolean(s.cdReady),
    playing: Boolean(s.Playing), volume: s.Volume ?? null, source: text(s.Source), artist: text(s.Artist),
    album: null, track: text(s.Track), artPath: null, artWeb: null, qfdMs: null, snippetSeconds: null,
    snippetRate: null, radio: true, station: null, breadcrumbs: null, favourites: [], shuffle: null,
    position: null, length: null, remaining: null, seekable: false, raw: s,
  },
  candidates: [], scan: null, hint: null, retryAt: null,
}))

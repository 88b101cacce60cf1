// A small static server for the built page that answers like the desktop
// shell's asset lookup: unknown paths fall back to the entry page, and HTML
// pages carry the window's content security policy.
import { createServer } from 'node:http'
import { readFile, stat } from 'node:fs/promises'
import { extname, join, normalize } from 'node:path'

// The shell's IPC address; the shell appends it to the configured policy.
export const IPC_ADDRESS = 'http://ipc.localhost'
export const CSP =
  "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; " +
  `font-src 'self' data:; connect-src 'self' ipc: ${IPC_ADDRESS}`

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
}

async function isFile(path) {
  try {
    return (await stat(path)).isFile()
  } catch {
    return false
  }
}

async function lookup(root, urlPath) {
  const path = urlPath === '/' || urlPath === '' ? '/index.html' : urlPath
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, '/index.html']) {
    const file = normalize(join(root, candidate))
    if (!file.startsWith(root)) continue
    if (await isFile(file)) return file
  }
  return null
}

export function serve(root) {
  const requests = []
  const server = createServer(async (req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname)
    requests.push(urlPath)
    const file = await lookup(root, urlPath)
    if (!file) {
      res.writeHead(404).end()
      return
    }
    const type = TYPES[extname(file)] ?? 'application/octet-stream'
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' }
    if (type.startsWith('text/html')) headers['Content-Security-Policy'] = CSP
    res.writeHead(200, headers).end(await readFile(file))
  })
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      resolve({
        origin: `http://127.0.0.1:${port}`,
        requests,
        close: () => new Promise((done) => server.close(done)),
      })
    })
  })
}

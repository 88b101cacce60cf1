// A small static server for the built page that answers like the desktop
// shell's asset lookup: unknown paths fall back to the entry page, and HTML
// pages carry the window's content security policy.
import { readFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { readFile, stat } from 'node:fs/promises'
import { extname, join, normalize } from 'node:path'

// The policy the shell sends with a page that has no inline scripts: the
// configured one, with scripts limited to the page's own files.
const context = JSON.parse(readFileSync(new URL('../../../config/context.json', import.meta.url), 'utf8'))
export const CSP = `${context.security.csp}; script-src 'self'`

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

// Writes the open-source list the Settings panel shows: the page's production
// packages (from the lock file and their licence files in node_modules) and
// the native core's libraries (from the Debian packages that install them).
// Offline and deterministic: sorted, texts shared, nothing read from the network.
import { execFileSync } from 'node:child_process'
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const ui = join(here, '..')

// Debian's copyright files of large projects list every source file; past this
// size only the general paragraphs and the main licence's text are kept.
const WHOLE_TEXT_MAX = 300_000

const LICENCE_FILE = /^(licen[cs]e|copying|notice)(\.(md|txt|markdown))?$/i

function pageLicenceText(dir) {
  let names = []
  try {
    names = readdirSync(dir).filter((n) => LICENCE_FILE.test(n)).sort()
  } catch {
    return ''
  }
  return names.map((n) => readFileSync(join(dir, n), 'utf8').trim()).filter(Boolean).join('\n\n')
}

export function pagePackages(root = ui) {
  const lock = JSON.parse(readFileSync(join(root, 'package-lock.json'), 'utf8'))
  const out = []
  for (const [path, entry] of Object.entries(lock.packages ?? {})) {
    if (!path || entry.dev || entry.devOptional || entry.optional) continue
    const name = entry.name ?? path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length)
    out.push({ name, version: entry.version ?? '', licence: entry.license ?? 'Unknown', from: 'page', body: pageLicenceText(join(root, path)) })
  }
  return out
}

// The paragraphs before the first file list, and the text of the main licence.
function shortCopyright(text, licence) {
  const paragraphs = text.split(/\n\s*\n/)
  const head = []
  for (const p of paragraphs) {
    if (/^Files:/m.test(p) && head.length > 1) break
    head.push(p)
  }
  const main = licence.split(/\s+/)[0].toLowerCase()
  const body = paragraphs.find((p) => p.startsWith('License:') && p.split('\n')[0].slice(8).trim().toLowerCase() === main)
  return [...head, ...(body ? [body] : [])].join('\n\n').trim()
}

function debianVersion(pkg) {
  try {
    const full = execFileSync('dpkg-query', ['-W', '-f=${Version}', pkg], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
    // The upstream version: no epoch, no Debian revision or repack marks.
    return full.replace(/^\d+:/, '').replace(/-[^-]*$/, '').replace(/\+(ds|dfsg)\d*$/, '')
  } catch {
    return null
  }
}

export function corePackages(manifest = join(here, 'core-packages.json'), docs = '/usr/share/doc') {
  const listed = JSON.parse(readFileSync(manifest, 'utf8')).packages
  return listed.map(({ name, debian, licence }) => {
    const file = join(docs, debian, 'copyright')
    let body = existsSync(file) ? readFileSync(file, 'utf8') : ''
    if (body.length > WHOLE_TEXT_MAX) body = shortCopyright(body, licence)
    return { name, version: debianVersion(debian) ?? 'Unknown', licence, from: 'core', body: body.trim() }
  })
}

export function openSourceList(packages) {
  const key = (p) => [p.from === 'core' ? 0 : 1, p.name.toLowerCase(), p.name, p.version]
  const sorted = [...packages].sort((a, b) => {
    const x = key(a)
    const y = key(b)
    for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1
    return 0
  })
  const texts = []
  const index = new Map()
  const out = sorted.map(({ body, ...p }) => {
    if (!body) return p
    if (!index.has(body)) {
      index.set(body, texts.length)
      texts.push(body)
    }
    return { ...p, text: index.get(body) }
  })
  return { packages: out, texts }
}

export function openSourceJson() {
  return `${JSON.stringify(openSourceList([...corePackages(), ...pagePackages()]))}\n`
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.stdout.write(openSourceJson())

// Rules the page keeps everywhere, checked over its sources: no markup from
// data, outside links only by name through the shell, pictures only from the
// core's picture commands.
import { readdirSync, readFileSync } from 'node:fs'
import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'

const root = join(__dirname, '..', '..')
const src = join(root, 'src')
const links: Record<string, string> = JSON.parse(readFileSync(join(root, '..', 'config', 'capability.json'), 'utf8')).links

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? sources(join(dir, e.name)) : /\.(vue|ts|js|mjs)$/.test(e.name) ? [join(dir, e.name)] : [],
  )
}
const files = sources(src).map((path) => ({ path: relative(root, path), text: readFileSync(path, 'utf8') }))

function hits(pattern: RegExp): string[] {
  return files.flatMap(({ path, text }) => [...text.matchAll(pattern)].map((m) => `${path}: ${m[0]}`))
}

describe('page rules', () => {
  it('has sources to check', () => {
    expect(files.length).toBeGreaterThan(10)
  })

  it('never turns data into markup', () => {
    expect(hits(/v-html|innerHTML|outerHTML|insertAdjacentHTML|document\.write/g)).toEqual([])
  })

  it('opens outside pages only through the shell, by the name of an allowed link', () => {
    expect(hits(/\bopenUrl\(/g).filter((h) => !h.startsWith('src/lib/links.ts') && !h.startsWith('src/shell/'))).toEqual([])
    expect(hits(/\bwindow\.open\(|\blocation\.(href|assign|replace)\b|target="_blank"/g)).toEqual([])
    const named = files.flatMap(({ text }) => [...text.matchAll(/openLink\(\s*'([^']+)'/g)].map((m) => m[1]!))
    expect(named.filter((name) => !(name in links))).toEqual([])
    // Any address written into the page is one of the allowed links (or an XML namespace).
    const addresses = files.flatMap(({ text }) => [...text.matchAll(/https?:\/\/[^\s'"`)<>]+/g)].map((m) => m[0]))
    expect(addresses.filter((a) => !Object.values(links).includes(a) && !a.startsWith('http://www.w3.org/'))).toEqual([])
  })

  it('shows pictures only from blob addresses it made, never from a written address', () => {
    expect(hits(/<img\b[^>]*\ssrc="[^"]+"/g)).toEqual([])
    // The page's own files may be fetched (by path); nothing else is reached from the page.
    expect(hits(/XMLHttpRequest|new WebSocket|EventSource|sendBeacon/g)).toEqual([])
  })
})

import { describe, expect, it } from 'vitest'
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { corePackages, openSourceJson, openSourceList } from '../../scripts/open-source.mjs'
import { readOpenSource } from '../../src/lib/openSource'

describe('the open-source file', () => {
  it('keeps packages with a name, a version and a known origin, and texts that are non-empty text', () => {
    expect(
      readOpenSource({
        packages: [
          { name: 'a', version: '1', licence: 'MIT', from: 'core', text: 0 },
          { name: 'b', version: '2', from: 'page', text: 1 },
          { name: 'c', version: '3', licence: 'ISC', from: 'page', text: 2 },
          { name: 'd', version: '4', licence: 'ISC', from: 'page', text: '0' },
          { name: 'e', version: 5, from: 'page' },
          { name: 'f', version: '6', from: 'elsewhere' },
        ],
        texts: ['MIT text', '', 7],
      }),
    ).toEqual([
      { name: 'a', version: '1', licence: 'MIT', from: 'core', text: 'MIT text' },
      { name: 'b', version: '2', licence: 'Unknown', from: 'page', text: null },
      { name: 'c', version: '3', licence: 'ISC', from: 'page', text: null },
      { name: 'd', version: '4', licence: 'ISC', from: 'page', text: null },
    ])
    expect(readOpenSource({ packages: [] })).toBeNull()
    expect(readOpenSource([])).toBeNull()
  })

  it('is written sorted, core first, with shared texts once', () => {
    const list = openSourceList([
      { name: 'zed', version: '1', licence: 'MIT', from: 'page', body: 'MIT' },
      { name: 'Alpha', version: '1', licence: 'MIT', from: 'page', body: 'MIT' },
      { name: 'core-b', version: '2', licence: 'ISC', from: 'core', body: '' },
      { name: 'beta', version: '1', licence: 'MIT', from: 'page', body: 'Other' },
    ])
    expect(list).toEqual({
      packages: [
        { name: 'core-b', version: '2', licence: 'ISC', from: 'core' },
        { name: 'Alpha', version: '1', licence: 'MIT', from: 'page', text: 0 },
        { name: 'beta', version: '1', licence: 'MIT', from: 'page', text: 1 },
        { name: 'zed', version: '1', licence: 'MIT', from: 'page', text: 0 },
      ],
      texts: ['MIT', 'Other'],
    })
  })

  it('reads a core library from its Debian copyright file, shortening a file list too long to ship', () => {
    const dir = mkdtempSync(join(tmpdir(), 'open-source-'))
    mkdirSync(join(dir, 'docs', 'libhuge-dev'), { recursive: true })
    const files = Array.from({ length: 4000 }, (_, i) => `Files: src/f${i}.c\nCopyright: someone\nLicense: BSL-1.0`).join('\n\n')
    writeFileSync(
      join(dir, 'docs', 'libhuge-dev', 'copyright'),
      `Format: dep5\nUpstream-Name: huge\n\nFiles: *\nCopyright: the authors\nLicense: BSL-1.0\n\n${files}\n\nLicense: BSL-1.0\n Permission is hereby granted.\n${'x'.repeat(300000)}`,
    )
    writeFileSync(
      join(dir, 'manifest.json'),
      JSON.stringify({ packages: [{ name: 'Huge', debian: 'libhuge-dev', licence: 'BSL-1.0' }, { name: 'Gone', debian: 'libgone-dev-not-installed', licence: 'MIT' }] }),
    )
    const [huge, gone] = corePackages(join(dir, 'manifest.json'), join(dir, 'docs'))
    expect(huge.body.startsWith('Format: dep5\nUpstream-Name: huge\n\nFiles: *\nCopyright: the authors\nLicense: BSL-1.0\n\nLicense: BSL-1.0\n Permission is hereby granted.')).toBe(true)
    expect(huge.body).not.toContain('src/f1.c')
    expect(gone).toEqual({ name: 'Gone', version: 'Unknown', licence: 'MIT', from: 'core', body: '' })
  })

  it('comes out the same twice, with the page and the core both in it', () => {
    const text = openSourceJson()
    expect(openSourceJson()).toBe(text)
    const read = readOpenSource(JSON.parse(text))!
    expect(read.some((p) => p.from === 'core')).toBe(true)
    expect(read.find((p) => p.name === 'vue')?.licence).toBe('MIT')
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { sniffType, typedPicture } from '../../src/lib/picture'
import { tintOf } from '../../src/lib/tint'
import { makeGate } from '../../src/store/covers'
import { connected, helixStatus } from '../kit/status.mjs'
import { failure, fakeShell, settle, type Reply } from './fake-shell'

const text = (s: string) => [...new TextEncoder().encode(s)]

describe('picture types', () => {
  it.each([
    ['png', [137, 80, 78, 71], 'image/png'],
    ['gif', text('GIF89a'), 'image/gif'],
    ['webp', [...text('RIFF'), 0, 0, 0, 0, ...text('WEBPVP8 ')], 'image/webp'],
    ['RIFF that is not webp', [...text('RIFF'), 0, 0, 0, 0, ...text('WAVE')], 'image/jpeg'],
    ['svg', text('<svg xmlns="http://www.w3.org/2000/svg"/>'), 'image/svg+xml'],
    ['svg after white space and a declaration', text('\n\t  <?xml version="1.0"?><svg/>'), 'image/svg+xml'],
    ['jpeg', [0xff, 0xd8, 0xff, 0xe0], 'image/jpeg'],
    ['empty', [], 'image/jpeg'],
    ['text that is no markup', text('not found'), 'image/jpeg'],
    ['"<" beyond the first 256 bytes', [...text(' '.repeat(256)), ...text('<svg/>')], 'image/jpeg'],
  ])('%s', (_name, bytes, type) => {
    expect(sniffType(new Uint8Array(bytes))).toBe(type)
  })

  it('takes an ArrayBuffer, a typed array or an array of numbers', () => {
    const png = [137, 80, 1, 2]
    for (const reply of [new Uint8Array(png).buffer, new Uint8Array(png), png]) {
      const picture = typedPicture(reply)
      expect([picture.type, [...picture.bytes]]).toEqual(['image/png', png])
    }
  })
})

describe('tint', () => {
  const fill = (rgb: number[], n = 144) => Array.from({ length: n }, () => [...rgb, 255]).flat()
  it.each([
    ['red', [255, 0, 0], 'hsl(0 100% 60%)'],
    ['green', [0, 255, 0], 'hsl(120 100% 60%)'],
    ['blue', [0, 0, 255], 'hsl(240 100% 60%)'],
    ['magenta wraps below 0', [255, 0, 128], 'hsl(330 100% 60%)'],
    ['grey: no hue, saturation raised to 45', [128, 128, 128], 'hsl(0 45% 60%)'],
    ['a dull orange', [160, 120, 100], 'hsl(20 45% 60%)'],
    ['a strong teal', [20, 200, 180], 'hsl(173 71% 60%)'],
  ])('%s', (_name, rgb, tint) => {
    expect(tintOf(fill(rgb))).toBe(tint)
  })

  it('averages over every pixel, ignoring alpha', () => {
    const half = [...fill([255, 0, 0], 72), ...fill([0, 0, 255], 72)]
    expect(tintOf(half)).toBe('hsl(300 50% 60%)')
  })
})

describe('cover gate', () => {
  it('runs at most the limit at once, first in first out', async () => {
    const gate = makeGate(2)
    const started: number[] = []
    const finish: Array<() => void> = []
    const jobs = [0, 1, 2, 3, 4].map((i) =>
      gate(() => {
        started.push(i)
        return new Promise<number>((r) => finish.push(() => r(i)))
      }),
    )
    await settle()
    expect(started).toEqual([0, 1])
    finish[1]!()
    await settle()
    expect(started).toEqual([0, 1, 2])
    finish[0]!()
    finish[2]!()
    await settle()
    expect(started).toEqual([0, 1, 2, 3, 4])
    finish[3]!()
    finish[4]!()
    expect(await Promise.all(jobs)).toEqual([0, 1, 2, 3, 4])
  })

  it('moves on after a job fails', async () => {
    const gate = makeGate(1)
    const failed = gate(() => Promise.reject(new Error('x')))
    const next = gate(async () => 'ran')
    await expect(failed).rejects.toThrow('x')
    expect(await next).toBe('ran')
  })
})

describe('covers and web pictures', () => {
  let made: string[]
  let released: string[]
  beforeEach(() => {
    made = []
    released = []
    let n = 0
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
      const url = `blob:test/${++n}`
      made.push(url)
      return url
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void released.push(url))
  })
  afterEach(() => {
    vi.restoreAllMocks()
    vi.useRealTimers()
  })

  const png = [137, 80, 78, 71]
  async function started(replies: Record<string, Reply>, first = connected(helixStatus())) {
    const fake = fakeShell({ helix_snapshot: first, helix_history: [], helix_settings: [], ...replies })
    await fake.helix.start()
    await settle()
    return fake
  }

  it('asks a folder for art.jpg, then cover.jpg, quietly, and asks a folder with neither only once', async () => {
    const fake = await started({
      helix_art: (args: Record<string, unknown>) =>
        args.path === '/sdcard/B/cover.jpg' ? new Uint8Array(png).buffer : Promise.reject({ code: 'http', message: 'Not there.' }),
    })
    expect(await fake.helix.folderCover('/sdcard/B')).toBe('blob:test/1')
    expect(await fake.helix.folderCover('/sdcard/C')).toBeNull()
    expect(await Promise.all([fake.helix.folderCover('/sdcard/B'), fake.helix.folderCover('/sdcard/C')])).toEqual(['blob:test/1', null])
    expect(fake.of('helix_art')).toEqual([
      { path: '/sdcard/B/art.jpg' },
      { path: '/sdcard/B/cover.jpg' },
      { path: '/sdcard/C/art.jpg' },
      { path: '/sdcard/C/cover.jpg' },
    ])
    expect(fake.helix.notice).toBeNull()
  })

  it('counts an empty art.jpg as none and tries cover.jpg', async () => {
    const fake = await started({
      helix_art: (args: Record<string, unknown>) => new Uint8Array(String(args.path).endsWith('art.jpg') ? [] : png).buffer,
    })
    expect(await fake.helix.folderCover('/sdcard/A')).toBe('blob:test/1')
    expect(fake.of('helix_art')).toHaveLength(2)
  })

  it('shares one request per folder and lets two cover requests run at once', async () => {
    const answers: Array<() => void> = []
    const fake = await started({
      helix_art: () => new Promise((r) => answers.push(() => r(new Uint8Array(png).buffer))),
      viroziv_album_art: () => new Promise((r) => answers.push(() => r(new Uint8Array(png).buffer))),
    })
    const asks = [
      fake.helix.folderCover('/sdcard/A'),
      fake.helix.folderCover('/sdcard/A'),
      fake.helix.folderCover('/sdcard/B'),
      fake.helix.albumCover(1000001, 'X'),
    ]
    await settle()
    expect(fake.names().filter((n) => n === 'helix_art' || n === 'viroziv_album_art')).toEqual(['helix_art', 'helix_art'])
    answers.shift()!()
    await settle()
    expect(fake.of('viroziv_album_art')).toEqual([{ album: 1000001 }])
    while (answers.length) {
      answers.shift()!()
      await settle()
    }
    const [a1, a2, b, album] = await Promise.all(asks)
    expect(a1).toBe(a2)
    expect([b, album].every((u) => u?.startsWith('blob:'))).toBe(true)
  })

  it('keeps 200 folder pictures, refreshing each on use, and releases the one pushed out', async () => {
    const fake = await started({ helix_art: () => new Uint8Array(png).buffer })
    for (let i = 0; i < 200; i++) await fake.helix.folderCover(`/sdcard/${i}`)
    await fake.helix.folderCover('/sdcard/0')
    await fake.helix.folderCover('/sdcard/200')
    expect(released).toEqual(['blob:test/2'])
    const asked = fake.of('helix_art').length
    await fake.helix.folderCover('/sdcard/0')
    expect(fake.of('helix_art')).toHaveLength(asked)
    await fake.helix.folderCover('/sdcard/1')
    expect(fake.of('helix_art').at(-1)).toEqual({ path: '/sdcard/1/art.jpg' })
  })

  it('pushes out the oldest of 200 album covers, and fetches it anew when shown again', async () => {
    const fake = await started({ viroziv_album_art: (args: Record<string, unknown>) => new Uint8Array(args.album === 1000099 ? [] : png).buffer })
    for (let i = 0; i < 200; i++) await fake.helix.albumCover(1000000 + i, `Album ${i}`)
    expect(await fake.helix.albumCover(1000099, 'Album 99')).toBeNull()
    expect(released).toEqual([])
    await fake.helix.albumCover(1000200, 'Album 200')
    expect(released).toEqual(['blob:test/1'])
    await fake.helix.albumCover(1000000, 'Album 0')
    expect(fake.of('viroziv_album_art').filter((a) => a.album === 1000000)).toHaveLength(2)
    // A new name is a new album to the page.
    await fake.helix.albumCover(1000002, 'Renamed')
    expect(fake.of('viroziv_album_art').filter((a) => a.album === 1000002)).toHaveLength(2)
    expect(fake.helix.notice).toBeNull()
  })

  it('asks for a failed web picture again, shares a pending one and never says anything', async () => {
    let fail = true
    const fake = await started({
      web_image: () => (fail ? Promise.reject({ code: 'invalid', message: 'That address is not public.' }) : new Uint8Array(png).buffer),
    })
    expect(await fake.helix.webImage('https://logo.example/a.png')).toBeNull()
    fail = false
    const [one, two] = await Promise.all([fake.helix.webImage('https://logo.example/a.png'), fake.helix.webImage('https://logo.example/a.png')])
    expect([one, two]).toEqual(['blob:test/1', 'blob:test/1'])
    expect(fake.of('web_image')).toEqual([{ url: 'https://logo.example/a.png' }, { url: 'https://logo.example/a.png' }])
    expect(fake.helix.notice).toBeNull()
  })

  it('keeps 300 web pictures and releases the oldest once its request settles', async () => {
    let release: (() => void) | null = null
    const fake = await started({
      web_image: (args: Record<string, unknown>) =>
        args.url === 'https://p/0' && !release
          ? new Promise((r) => (release = () => r(new Uint8Array(png).buffer)))
          : new Uint8Array(png).buffer,
    })
    const first = fake.helix.webImage('https://p/0')
    for (let i = 1; i <= 300; i++) await fake.helix.webImage(`https://p/${i}`)
    expect(released).toEqual([])
    release!()
    const url = await first
    await settle()
    expect(released).toEqual([url])
    await fake.helix.webImage('https://p/0')
    expect(fake.of('web_image').filter((a) => a.url === 'https://p/0')).toHaveLength(2)
  })

  it('shows the now-playing picture: a web picture quietly, a unit cover with its notice, and tints it', async () => {
    vi.useFakeTimers()
    const tints: string[] = []
    const fake = fakeShell(
      {
        helix_snapshot: connected(helixStatus({ artWeb: 'https://logo.example/s.png' })),
        helix_history: [],
        helix_settings: [],
        web_image: new Uint8Array(png).buffer,
        helix_art: (args: Record<string, unknown>) => (args.path === '/bad.jpg' ? Promise.reject({ code: 'http', message: 'No cover.' }) : new Uint8Array(png).buffer),
      },
      { tint: async (url) => (tints.push(url), 'hsl(10 50% 60%)') },
    )
    await fake.helix.start()
    await settle()
    expect([fake.helix.artUrl, fake.helix.artTint]).toEqual(['blob:test/1', 'hsl(10 50% 60%)'])
    // A unit cover replaces the web picture, which is the bridge's to keep.
    fake.push(connected(helixStatus({ artPath: '/cover.jpg', album: 'A' })))
    await settle()
    expect(fake.helix.artUrl).toBe('blob:test/2')
    await vi.advanceTimersByTimeAsync(5000)
    expect(released).toEqual([])
    // The same path for another album is another picture; the old one goes 2 s later.
    fake.push(connected(helixStatus({ artPath: '/cover.jpg', album: 'B' })))
    await settle()
    expect(fake.helix.artUrl).toBe('blob:test/3')
    await vi.advanceTimersByTimeAsync(1999)
    expect(released).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(released).toEqual(['blob:test/2'])
    fake.push(connected(helixStatus({ artPath: '/bad.jpg', track: 'T' })))
    await settle()
    expect([fake.helix.artUrl, fake.helix.artTint, fake.helix.notice]).toEqual([null, null, 'No cover.'])
    fake.push(connected(helixStatus({ artWeb: 'https://logo.example/s.png' })))
    await settle()
    expect(fake.helix.artUrl).toBe('blob:test/1')
    expect(fake.of('web_image')).toHaveLength(1)
    expect(fake.of('helix_art')).toEqual([{ path: '/cover.jpg' }, { path: '/cover.jpg' }, { path: '/bad.jpg' }])
  })
})

describe('saving', () => {
  async function started(replies: Record<string, Reply>) {
    vi.useFakeTimers()
    const fake = fakeShell({ helix_snapshot: connected(helixStatus({ sdMounted: true })), helix_history: [], helix_settings: [], helix_files: [], ...replies })
    await fake.helix.start()
    await settle()
    fake.calls.length = 0
    return fake
  }
  afterEach(() => {
    vi.useRealTimers()
  })

  it('saves one file where the user chose, then names it without its extension', async () => {
    const fake = await started({ helix_choose_file: '/home/me/Song.flac', helix_download: 1234 })
    await fake.helix.saveFile('/sdcard/Jazz/03 Song.flac', '03 Song.flac')
    expect(fake.calls).toEqual([
      { name: 'helix_choose_file', args: { name: '03 Song.flac' } },
      { name: 'helix_download', args: { path: '/sdcard/Jazz/03 Song.flac', dest: '/home/me/Song.flac' } },
    ])
    expect([fake.helix.notice, fake.helix.noticeTone, fake.helix.saving]).toEqual(['Saved 03 Song.', 'info', null])
  })

  it('downloads nothing when the dialog is cancelled', async () => {
    const fake = await started({ helix_choose_file: null, helix_choose_folder: null, helix_files: [{ name: 'a.mp3', kind: 'file' }] })
    await fake.helix.saveFile('/sdcard/a.mp3', 'a.mp3')
    await fake.helix.saveFolder('/sdcard/A', 'A')
    expect(fake.names()).toEqual(['helix_choose_file', 'helix_files', 'helix_choose_folder'])
    expect(fake.helix.notice).toBeNull()
  })

  const listing = (names: string[]) => [
    { name: 'Sub', kind: 'folder' },
    { name: 'cover.jpg', kind: 'file' },
    { name: 'Folder.JPG', kind: 'file' },
    ...names.map((name) => ({ name, kind: 'file' })),
  ]

  it.each([
    ['one file', ['only.mp3'], 0, 'Saved Live (1 file).'],
    ['every file', ['1.mp3', '2.mp3', 'notes.txt'], 0, 'Saved Live (3 files).'],
    ['two of five', ['1.mp3', '2.mp3', '3.mp3', '4.mp3', '5.mp3'], 3, 'Saved 2 of 5 from Live.'],
    ['none: the failure speaks', ['1.mp3', '2.mp3'], 1, 'Could not write 1.mp3.'],
  ])('saves a folder: %s', async (_name, names, failAt, said) => {
    const progress: unknown[] = []
    const fake = await started({
      helix_files: listing(names),
      helix_choose_folder: '/home/me/Music/',
      helix_download: (args: Record<string, unknown>, n: number) => (n === failAt ? Promise.reject({ code: 'invalid', message: `Could not write ${String(args.path).split('/').pop()}.` }) : 100),
    })
    fake.replies.helix_download = ((orig) => (args: Record<string, unknown>, n: number) => {
      progress.push({ ...fake.helix.saving })
      return (orig as (a: Record<string, unknown>, n: number) => unknown)(args, n)
    })(fake.replies.helix_download)
    await fake.helix.saveFolder('/sdcard/Live/', 'Live')
    const sent = fake.of('helix_download')
    const expected = names.slice(0, failAt === 0 ? names.length : failAt).map((n) => ({ path: `/sdcard/Live/${n}`, dest: `/home/me/Music/Live/${n}` }))
    expect(sent).toEqual(expected)
    expect(progress).toEqual(expected.map((_, i) => ({ done: i, total: names.length, name: names[i] })))
    expect([fake.helix.notice, fake.helix.saving]).toEqual([said, null])
  })

  it('says so when a folder has nothing to save, and asks for no place', async () => {
    const fake = await started({ helix_files: listing([]) })
    await fake.helix.saveFolder('/sdcard/Art', 'Art')
    expect([fake.names(), fake.helix.notice, fake.helix.noticeTone]).toEqual([['helix_files'], 'That folder has nothing to save.', 'info'])
  })

  it('stops when the folder cannot be listed, leaving its notice', async () => {
    const fake = await started({ helix_files: failure('The Helix took too long to answer.', 'timeout') })
    await fake.helix.saveFolder('/sdcard/Art', 'Art')
    expect([fake.names(), fake.helix.notice]).toEqual([['helix_files'], 'The Helix took too long to answer.'])
  })
})

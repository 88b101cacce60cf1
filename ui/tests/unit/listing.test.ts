// The SD-card listing rules: what a folder shows, in which order, and where
// the folder bar leads.
import { describe, expect, it } from 'vitest'
import { crumbsOf, isHidden, isPlayable, listing, matchesFilter, parentPath, sortByName, stripExtension } from '../../src/lib/listing'

const file = (name: string) => ({ name, kind: 'file' as const })
const folder = (name: string) => ({ name, kind: 'folder' as const })

describe('listing', () => {
  it('drops hidden entries and covers, folders first, in natural order', () => {
    const entries = [file('01 Intro.flac'), file('10 Outro.flac'), file('2 Song.flac'), file('cover.jpg'), file('.DS_Store'), folder('Notes')]
    expect(listing(entries).map((e) => e.name)).toEqual(['Notes', '01 Intro.flac', '2 Song.flac', '10 Outro.flac'])
  })

  it('keeps a folder named like a cover, and hides the system folders in any case', () => {
    const entries = [folder('Cover.jpg'), folder('System Volume Information'), folder('LOST.DIR'), file('FOLDER.JPG'), folder('$RECYCLE.BIN'), folder('found.000')]
    expect(listing(entries).map((e) => e.name)).toEqual(['Cover.jpg'])
  })

  it('filters on the trimmed, lower-cased name', () => {
    const entries = [file('Blue Hour.mp3'), file('Red.mp3'), folder('Blues')]
    expect(listing(entries, '  BLUE ').map((e) => e.name)).toEqual(['Blues', 'Blue Hour.mp3'])
  })

  it('orders ignoring case and accents', () => {
    expect(sortByName([file('Zed'), file('track 10'), file('Eve'), file('Track 2'), file('élan')]).map((e) => e.name)).toEqual([
      'élan',
      'Eve',
      'Track 2',
      'track 10',
      'Zed',
    ])
  })
})

describe('names', () => {
  it.each([
    ['booklet.pdf', false, 'booklet'],
    ['README', true, 'README'],
    ['Song.FLAC', true, 'Song'],
    ['notes.TXT', false, 'notes'],
    ['.hidden', true, '.hidden'],
    ['a.b.mp3', true, 'a.b'],
  ])('%s: playable %s, shown as %s', (name, playable, shown) => {
    expect(isPlayable(file(name))).toBe(playable)
    expect(stripExtension(name)).toBe(shown)
  })

  it('every folder is playable, whatever its name', () => {
    expect(isPlayable(folder('scans.pdf'))).toBe(true)
  })

  it.each([['.hidden', true], ['Lost.Dir', true], ['lost.dir2', false], ['Music', false]])('%s hidden: %s', (name, hidden) => {
    expect(isHidden(name)).toBe(hidden)
  })
})

describe('paths', () => {
  it.each([
    ['/sdcard', '/sdcard'],
    ['/sdcard/Music', '/sdcard'],
    ['/sdcard/Music/Album', '/sdcard/Music'],
    ['/elsewhere/x', '/sdcard'],
    ['/sdcardX/y', '/sdcard'],
  ])('the parent of %s is %s', (path, parent) => {
    expect(parentPath(path)).toBe(parent)
  })

  it('names one crumb per part after the root', () => {
    expect(crumbsOf('/sdcard/Music/Album')).toEqual([
      { name: 'SD Card', path: '/sdcard' },
      { name: 'Music', path: '/sdcard/Music' },
      { name: 'Album', path: '/sdcard/Music/Album' },
    ])
    expect(crumbsOf('/sdcard')).toEqual([{ name: 'SD Card', path: '/sdcard' }])
    expect(crumbsOf('/sdcard//A/')).toEqual([{ name: 'SD Card', path: '/sdcard' }, { name: 'A', path: '/sdcard/A' }])
  })
})

describe('name filter', () => {
  it.each([
    ['', ['x'], true],
    ['   ', [null], true],
    ['hour', ['Blue Hour'], true],
    [' HOUR ', [null, 'blue hour'], true],
    ['hour', ['Blue', null], false],
  ] as const)('%j over %j: %s', (filter, texts, matches) => {
    expect(matchesFilter(filter, ...texts)).toBe(matches)
  })
})

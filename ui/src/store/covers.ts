import { pictureUrl, releaseUrl } from '../lib/picture'
import type { Bridge } from './bridge'

// Pictures kept per store; the oldest unused one goes first.
export const COVERS_KEPT = 200
// Cover requests running at once, whatever the number of rows asking.
export const COVER_REQUESTS_AT_ONCE = 2

// A first-in-first-out gate that lets a fixed number of jobs run at once.
export function makeGate(limit: number) {
  let running = 0
  const waiting: Array<() => void> = []
  const next = () => {
    while (running < limit && waiting.length > 0) {
      running++
      waiting.shift()!()
    }
  }
  return function through<T>(job: () => Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      waiting.push(() => {
        job()
          .then(resolve, reject)
          .finally(() => {
            running--
            next()
          })
      })
      next()
    })
  }
}

// Blob addresses by key, at most `limit`, a hit counting as a fresh use so a
// picture on show is not the one released.
function keptPictures(limit: number) {
  const kept = new Map<string, string | null>()
  return {
    has: (key: string) => kept.has(key),
    get(key: string): string | null | undefined {
      if (!kept.has(key)) return undefined
      const url = kept.get(key)!
      kept.delete(key)
      kept.set(key, url)
      return url
    },
    set(key: string, url: string | null) {
      kept.delete(key)
      kept.set(key, url)
      while (kept.size > limit) {
        const [oldest, gone] = kept.entries().next().value as [string, string | null]
        kept.delete(oldest)
        if (gone) releaseUrl(gone)
      }
    },
  }
}

export function makeCovers(bridge: () => Bridge | null) {
  const through = makeGate(COVER_REQUESTS_AT_ONCE)

  // Folder pictures are capped (card covers run to megabytes each); the
  // folders without one are only names, kept for the page's life so each
  // is asked once.
  const folderPictures = keptPictures(COVERS_KEPT)
  const foldersWithout = new Set<string>()
  const folderAsks = new Map<string, Promise<string | null>>()

  async function firstPicture(b: Bridge, path: string): Promise<string | null> {
    for (const file of ['art.jpg', 'cover.jpg']) {
      try {
        const picture = await b.art(`${path}/${file}`)
        if (picture.bytes.length > 0) return pictureUrl(picture)
      } catch {
        // A folder without this file: try the next name.
      }
    }
    return null
  }

  function folderCover(path: string): Promise<string | null> {
    const kept = folderPictures.get(path)
    if (kept !== undefined) return Promise.resolve(kept)
    if (foldersWithout.has(path)) return Promise.resolve(null)
    const asking = folderAsks.get(path)
    if (asking) return asking
    const b = bridge()
    if (!b) return Promise.resolve(null)
    const ask = through(() => firstPicture(b, path)).then((url) => {
      if (url) folderPictures.set(path, url)
      else foldersWithout.add(path)
      folderAsks.delete(path)
      return url
    })
    folderAsks.set(path, ask)
    return ask
  }

  const albumPictures = keptPictures(COVERS_KEPT)
  const albumAsks = new Map<string, Promise<string | null>>()

  // Keyed by the name too, so an album given a new name is fetched anew.
  function albumCover(id: number, name: string): Promise<string | null> {
    const key = `${id}\n${name}`
    const kept = albumPictures.get(key)
    if (kept !== undefined) return Promise.resolve(kept)
    const asking = albumAsks.get(key)
    if (asking) return asking
    const b = bridge()
    if (!b) return Promise.resolve(null)
    const ask = through(() =>
      b.albumArt(id).then(
        (picture) => (picture.bytes.length > 0 ? pictureUrl(picture) : null),
        () => null,
      ),
    ).then((url) => {
      albumPictures.set(key, url)
      albumAsks.delete(key)
      return url
    })
    albumAsks.set(key, ask)
    return ask
  }

  return { folderCover, albumCover }
}

import { computed, effectScope, ref, watch } from 'vue'
import { ripProgress, rippedAlbum } from '../lib/rip'
import { useHelix, type Helix } from './helix'

// The library needs a moment after a rip before it lists the new album.
export const RIP_FIND_DELAY_MS = 4000
export const RIP_FIND_TRIES = 3
export const RIP_FIND_COUNT = 50

export interface PendingCover {
  artist: string
  album: string
  url: string
}

// Follows a rip from the unit's status, and gives the new album its cover
// once the rip is done.
export function createRipWatch(helix: Helix) {
  // Detached, so the watch outlives whichever pane first asked for it.
  const scope = effectScope(true)
  return scope.run(() => {
    const progress = computed(() => ripProgress(helix.status?.raw))
    const ripping = computed(() => progress.value !== null)
    const pending = ref<PendingCover | null>(null)
    let hunting: PendingCover | null = null

    const later = (ms: number) => new Promise((r) => setTimeout(r, ms))

    async function hunt(cover: PendingCover): Promise<void> {
      hunting = cover
      try {
        for (let attempt = 1; attempt <= RIP_FIND_TRIES; attempt++) {
          await later(RIP_FIND_DELAY_MS)
          const albums = await helix.viroziv((b) => b.search('albums', cover.album, 0, RIP_FIND_COUNT))
          const found = albums ? rippedAlbum(albums, cover.album, cover.artist) : null
          if (!found) continue
          if (pending.value === cover) pending.value = null
          const done = await helix.viroziv((b) => b.setAlbumArt(found.id, cover.url).then(() => true))
          if (done) helix.say(`${cover.album} is in the library, with its cover.`, 'info')
          return
        }
        helix.say(`${cover.album} is ripped, but Dorvane couldn't find it in the library to add its cover.`)
      } finally {
        hunting = null
      }
    }

    watch(ripping, (now, was) => {
      const cover = pending.value
      if (was && !now && cover && hunting !== cover) void hunt(cover)
    })

    return {
      progress,
      ripping,
      pending,
      coverAfterRip(cover: PendingCover | null): void {
        pending.value = cover
      },
    }
  })!
}

export type RipWatch = ReturnType<typeof createRipWatch>

let shared: RipWatch | null = null

// One watch for the page's life, shared by every pane that asks.
export function useRipWatch(): RipWatch {
  return (shared ??= createRipWatch(useHelix()))
}

// Paging through the unit's library.
import type { Item } from '../store/types'

export const PAGE_SIZE = 200

// The list so far followed by the page's new items. A short page ends the
// list; so does a full page that adds nothing, which is what a unit that
// ignores the offset sends for ever.
export function mergePage(list: readonly Item[], page: readonly Item[], size = PAGE_SIZE): { list: Item[]; complete: boolean } {
  const seen = new Set(list.map((item) => item.id))
  const fresh = page.filter((item) => {
    if (seen.has(item.id)) return false
    seen.add(item.id)
    return true
  })
  return { list: [...list, ...fresh], complete: page.length < size || fresh.length === 0 }
}

// Queue support by unit host, asked once per host for the page's life.
const queueSupport = new Map<string, Promise<boolean>>()

export function supportsQueue(host: string | null | undefined, hello: () => Promise<unknown>): Promise<boolean> {
  if (!host) return Promise.resolve(false)
  let known = queueSupport.get(host)
  if (!known) {
    known = hello().then((answer) => {
      const text = typeof answer === 'string' ? answer : JSON.stringify(answer ?? '')
      return /\bB3\b/.test(text)
    })
    queueSupport.set(host, known)
  }
  return known
}

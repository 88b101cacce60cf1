import { onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'

// How near the visible part of its list a placeholder must come before its
// picture is asked for.
export const NEAR_VIEW_PX = 100

// The element whose visible part counts: the nearest scrolling ancestor, so a
// row just below a column's fold is "near" even though the window shows it.
function scroller(el: HTMLElement): HTMLElement | null {
  for (let node = el.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node)
    if (overflowY === 'auto' || overflowY === 'scroll') return node
  }
  return null
}

// A picture fetched once its placeholder comes near view, and again whenever
// its input changes after that; a result for an older input is dropped.
export function useLazyPicture(
  el: Ref<HTMLElement | null>,
  input: () => unknown,
  ask: () => Promise<string | null>,
  settled: (url: string | null) => void = () => {},
) {
  const url = ref<string | null>(null)
  let seen = false
  let loads = 0
  let observer: IntersectionObserver | null = null

  async function load() {
    const load = ++loads
    url.value = null
    const got = await ask()
    if (load !== loads) return
    url.value = got
    settled(got)
  }

  onMounted(() => {
    const target = el.value
    if (!target) return
    observer = new IntersectionObserver(
      (entries) => {
        if (seen || !entries.some((e) => e.isIntersecting)) return
        seen = true
        observer?.disconnect()
        observer = null
        void load()
      },
      { root: scroller(target), rootMargin: `${NEAR_VIEW_PX}px` },
    )
    observer.observe(target)
  })
  onBeforeUnmount(() => {
    observer?.disconnect()
    loads++
  })
  watch(input, () => {
    if (seen) void load()
  })
  return url
}

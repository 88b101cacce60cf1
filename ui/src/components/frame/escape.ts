import { onScopeDispose, watch, type Ref } from 'vue'

// One Escape for the whole page: the most recently opened menu, list or
// dialog closes first, and nothing under it sees the key.
const stack: Array<() => void> = []
let listening = false

function onKey(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || stack.length === 0) return
  event.preventDefault()
  event.stopImmediatePropagation()
  stack[stack.length - 1]()
}

export function escapeOpen(): boolean {
  return stack.length > 0
}

// While `open` holds, Escape calls `close`.
export function useEscape(open: Ref<boolean>, close: () => void): void {
  if (!listening && typeof window !== 'undefined') {
    listening = true
    window.addEventListener('keydown', onKey, true)
  }
  const drop = () => {
    const at = stack.lastIndexOf(close)
    if (at >= 0) stack.splice(at, 1)
  }
  watch(
    open,
    (now) => {
      drop()
      if (now) stack.push(close)
    },
    { immediate: true },
  )
  onScopeDispose(drop)
}

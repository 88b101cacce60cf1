import { onScopeDispose, watch } from 'vue'

export const IDLE_MS = 60000
const ACTIVITY = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const

// A timer that any input restarts. It runs only while `running()` holds; when
// it fires, `fire()` says whether it acted, and if not it starts again.
export function useIdle(running: () => boolean, fire: () => boolean) {
  let timer: ReturnType<typeof setTimeout> | undefined
  const stop = () => {
    clearTimeout(timer)
    timer = undefined
  }
  const restart = () => {
    stop()
    if (!running()) return
    timer = setTimeout(() => {
      timer = undefined
      if (!fire()) restart()
    }, IDLE_MS)
  }
  const onActivity = () => {
    if (timer !== undefined) restart()
  }
  for (const name of ACTIVITY) window.addEventListener(name, onActivity, { passive: true, capture: true })
  watch(running, restart, { immediate: true })
  onScopeDispose(() => {
    stop()
    for (const name of ACTIVITY) window.removeEventListener(name, onActivity, { capture: true })
  })
  return { restart }
}

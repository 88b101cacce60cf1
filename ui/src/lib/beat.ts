// One slow drawing beat for the page's small steady motions (the bars under
// the cover, the turning disc, the playing row's bars). Where the window is
// drawn in software each frame costs about the same however little changed,
// so these motions share one frame at a rate that looks as steady as the
// display's, instead of each asking for every frame. Nothing beats behind a
// hidden window.
export const BEAT_MS = 1000 / 20
const FRAME_MS = 1000 / 60

export type BeatHook = (now: number) => void

const hooks = new Set<BeatHook>()
let wait: ReturnType<typeof setTimeout> | undefined
let frame = 0
let listening = false

const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden'

let last = 0

function schedule(): void {
  if (wait !== undefined || frame || !hooks.size || hidden()) return
  // The wait ends a frame early, so each beat lands on a frame of the display.
  const due = last ? last + BEAT_MS - FRAME_MS - performance.now() : 0
  wait = setTimeout(() => {
    wait = undefined
    frame = requestAnimationFrame(run)
  }, Math.max(0, due))
}

function run(now: number): void {
  frame = 0
  // A frame that comes too early (the wait ran late, or the display is fast) is let by.
  if (last && now - last < BEAT_MS - FRAME_MS / 2) {
    frame = requestAnimationFrame(run)
    return
  }
  last = now
  schedule()
  for (const hook of [...hooks]) hook(now)
}

function stop(): void {
  clearTimeout(wait)
  cancelAnimationFrame(frame)
  wait = undefined
  frame = 0
  last = 0
}

function onVisibility(): void {
  if (hidden()) stop()
  else schedule()
}

// Calls `hook` on each beat from the next one on; the returned function stops it.
export function onBeat(hook: BeatHook): () => void {
  if (!listening && typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', onVisibility)
    listening = true
  }
  hooks.add(hook)
  schedule()
  return () => {
    hooks.delete(hook)
    if (!hooks.size) stop()
  }
}

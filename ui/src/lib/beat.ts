// One slow drawing beat for the page's small steady motions (the bars under
// the cover, the turning disc, the playing row's bars). Where the window is
// drawn in software each frame costs a few milliseconds of two processes
// however little changed, so these motions share one frame eight times a second
// instead of each asking for every frame: often enough to read as steady
// motion, seldom enough that a controller left open all day while it plays
// costs next to nothing. Nothing beats behind a hidden window.
//
// The beat is a plain timer, not an animation frame: every change made in one
// task lands in one rendering update all the same, while asking for animation
// frames keeps WebKit's display link ticking at the display's rate between
// beats, which on a window drawn in software costs about as much again as the
// frames themselves.
export const BEAT_MS = 1000 / 8

export type BeatHook = (now: number) => void

const hooks = new Set<BeatHook>()
let wait: ReturnType<typeof setTimeout> | undefined
let listening = false
// When the next beat is due, so that a late timer does not slow the beat down.
let due = 0

const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden'

function schedule(): void {
  if (wait !== undefined || !hooks.size || hidden()) return
  const now = performance.now()
  // A beat that fell far behind (a busy page) starts again from now rather than catching up.
  if (!due || due < now - BEAT_MS) due = now
  wait = setTimeout(run, Math.max(0, due - now))
}

function run(): void {
  wait = undefined
  const now = performance.now()
  due += BEAT_MS
  schedule()
  for (const hook of [...hooks]) hook(now)
}

function stop(): void {
  clearTimeout(wait)
  wait = undefined
  due = 0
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

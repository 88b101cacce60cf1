// The running position of a track between status polls: an anchor that the
// page's clock moves on from, corrected by the unit only when it is clearly off.

// How far the unit may differ from the estimate before it wins.
export const DRIFT_SECONDS = 1.5
// After a seek the unit keeps reporting the old place for a while.
export const SEEK_HOLD_MS = 2500
export const TICK_MS = 250

export interface Anchor {
  seconds: number
  at: number
  running: boolean
}

export interface Reading {
  track: string | null
  // The position, or the time left when the unit gives only that.
  seconds: number | null
  playing: boolean
  countDown: boolean
}

export function estimate(anchor: Anchor, now: number, countDown: boolean): number {
  if (!anchor.running) return Math.max(0, anchor.seconds)
  const elapsed = (now - anchor.at) / 1000
  return Math.max(0, countDown ? anchor.seconds - elapsed : anchor.seconds + elapsed)
}

// The anchor after a new reading; null keeps the old one (no time given).
export function reanchor(
  anchor: Anchor | null,
  lastTrack: string | null | undefined,
  reading: Reading,
  now: number,
  holdUntil: number,
): Anchor | null {
  if (reading.seconds === null) return null
  if (!anchor || reading.track !== lastTrack) return { seconds: reading.seconds, at: now, running: reading.playing }
  const guess = estimate(anchor, now, reading.countDown)
  const unitWins = now >= holdUntil && Math.abs(guess - reading.seconds) > DRIFT_SECONDS
  return { seconds: unitWins ? reading.seconds : guess, at: now, running: reading.playing }
}

export function formatTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds))
  const h = Math.floor(whole / 3600)
  const m = Math.floor((whole % 3600) / 60)
  const s = String(whole % 60).padStart(2, '0')
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${s}` : `${m}:${s}`
}

// The opening's timings, in ms.
export const AUTO_START = 3300
export const AUTO_START_REDUCED = 250
export const FIELD_RING_FADE = 1000
export const SWEEP_DELAY = 900
export const SWEEP_DURATION = 1100
export const LANDING_WAIT = 1700
export const SETTLE_WAIT = 800
export const IRIS = 1100
export const FLY_DELAY = 450
export const FLY_DURATION = 1600
export const FLY_DURATION_SKIPPED = 1100
export const NO_SPOT_FADE_DELAY = 500
export const NO_SPOT_FADE = 2000
export const KEEP_SEARCHING_AFTER = 5000
export const SKIP_NOT_FOUND_WAIT = 650
export const FADE_AWAY = 160
export const REDUCED_FADE = 250

export const FLY_EASING = 'cubic-bezier(0.22, 0.7, 0.15, 1)'
export const IRIS_EASING = 'cubic-bezier(0.5, 0, 0.3, 1)'

export const RING_COUNT = 26
export const ringRadius = (i: number) => 96 + 24 * i
// On the way out every field ring fades while growing, ring i after the
// rings inside it.
export const RING_FADE = 0.6 * FIELD_RING_FADE
export const ringFadeDelay = (i: number) => (0.4 * FIELD_RING_FADE * i) / RING_COUNT

// The timings of one exit: a skip runs the shorter ones.
export function exitTimings(skipped: boolean) {
  return {
    sweepDelay: skipped ? 0 : SWEEP_DELAY,
    sweepDuration: skipped ? SWEEP_DURATION / 2 : SWEEP_DURATION,
    flyDelay: skipped ? 0 : FLY_DELAY,
    flyDuration: skipped ? FLY_DURATION_SKIPPED : FLY_DURATION,
  }
}

// An arc of a circle centred on the origin, angles in degrees from the x axis.
export function arcPath(r: number, from: number, to: number): string {
  const point = (deg: number) => {
    const rad = (deg * Math.PI) / 180
    return `${(r * Math.cos(rad)).toFixed(2)} ${(r * Math.sin(rad)).toFixed(2)}`
  }
  const large = Math.abs(to - from) > 180 ? 1 : 0
  return `M ${point(from)} A ${r} ${r} 0 ${large} 1 ${point(to)}`
}

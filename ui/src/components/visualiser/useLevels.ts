// The one source of levels that every visualiser view shares: one frame loop
// and at most one microphone, both running only while a view watches and the
// window shows. A hidden window keeps no microphone open.
import { computed, effectScope, onScopeDispose, ref, watch, type Ref } from 'vue'
import { useDocumentVisibility } from '@vueuse/core'
import { BEAT_MS, onBeat } from '../../lib/beat'
import { BARS, FLOOR, IDLE_GAIN, microphoneLevel, stepLevels, syntheticLevel } from '../../lib/levels'
import { useHelix } from '../../store/helix'

export type FrameHook = (now: number) => void

interface Microphone {
  stream: MediaStream
  context: AudioContext
  analyser: AnalyserNode
  spectrum: Uint8Array<ArrayBuffer>
}

const levels = new Float32Array(BARS).fill(FLOOR)
const watchers = ref(0)
// Views that need every frame of the display (the full-window stage); the
// small bars look the same on the page's slower drawing beat, which costs far
// less to draw.
const everyFrame = ref(0)
const hooks = new Set<FrameHook>()
// The steps are tuned to frames of a 60 Hz display: on the beat the loop takes
// as many steps per update as frames went by, so the bars rise and fall as
// fast; after a late beat, at most two beats' worth.
const FRAME_MS = 1000 / 60
const MOST_STEPS = Math.ceil((2 * BEAT_MS) / FRAME_MS)
let engine: ReturnType<typeof makeEngine> | null = null

function reasonOf(error: unknown): string {
  if (error && typeof error === 'object' && 'name' in error && 'message' in error)
    return `${(error as Error).name}: ${(error as Error).message}`
  return String(error)
}

function makeEngine() {
  const helix = useHelix()
  const visibility = useDocumentVisibility()
  const shown = computed(() => visibility.value !== 'hidden')
  let frame = 0
  let mic: Microphone | null = null
  // Each start and stop moves this on, so a stream granted after it stopped being wanted is let go at once.
  let generation = 0

  function stopMicrophone(): void {
    generation++
    if (!mic) return
    for (const track of mic.stream.getTracks()) track.stop()
    void mic.context.close().catch(() => {})
    mic = null
  }

  function fail(error: unknown): void {
    stopMicrophone()
    helix.prefs.microphone = false
    helix.say(`The microphone could not be used (${reasonOf(error)}). The visualiser is moving by itself.`)
  }

  // The generation of a start still waiting for its stream; a stop makes it stale.
  let pendingFor = -1

  async function startMicrophone(): Promise<void> {
    const mine = ++generation
    pendingFor = mine
    try {
      await openMicrophone(mine)
    } finally {
      if (pendingFor === mine) pendingFor = -1
    }
  }

  async function openMicrophone(mine: number): Promise<void> {
    const devices = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices
    if (!devices?.getUserMedia) {
      fail('this window has no microphone support')
      return
    }
    let stream: MediaStream
    try {
      stream = await devices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: true },
      })
    } catch (error) {
      if (mine === generation) fail(error)
      return
    }
    if (mine !== generation) {
      for (const track of stream.getTracks()) track.stop()
      return
    }
    try {
      const context = new AudioContext()
      const analyser = context.createAnalyser()
      analyser.fftSize = 256
      analyser.smoothingTimeConstant = 0.7
      context.createMediaStreamSource(stream).connect(analyser)
      mic = { stream, context, analyser, spectrum: new Uint8Array(analyser.frequencyBinCount) }
    } catch (error) {
      for (const track of stream.getTracks()) track.stop()
      fail(error)
    }
  }

  let offBeat: (() => void) | null = null
  let last = 0

  function stop(): void {
    cancelAnimationFrame(frame)
    offBeat?.()
    frame = 0
    offBeat = null
    last = 0
  }

  function start(): void {
    if (everyFrame.value > 0) frame = requestAnimationFrame(tick)
    else offBeat = onBeat(tick)
  }

  function tick(now: number): void {
    if (everyFrame.value > 0) frame = requestAnimationFrame(tick)
    const steps = everyFrame.value > 0 || !last ? 1 : Math.min(MOST_STEPS, Math.max(1, Math.round((now - last) / FRAME_MS)))
    last = now
    const t = now / 1000
    if (mic) {
      mic.analyser.getByteFrequencyData(mic.spectrum)
      const spectrum = mic.spectrum
      for (let i = 0; i < steps; i++) stepLevels(levels, (bar) => microphoneLevel(bar, spectrum), 1)
    } else {
      const gain = helix.status?.playing ? 1 : IDLE_GAIN
      for (let i = 0; i < steps; i++) stepLevels(levels, (bar) => syntheticLevel(bar, t), gain)
    }
    for (const hook of hooks) hook(now)
  }

  watch(
    [watchers, everyFrame, () => helix.prefs.microphone, shown],
    ([count, , wantsMic, visible]) => {
      stop()
      const wanted = count > 0 && wantsMic && visible
      if (!wanted) stopMicrophone()
      if (count > 0 && visible) {
        if (wanted && !mic && pendingFor !== generation) void startMicrophone()
        start()
      }
    },
    { immediate: true },
  )

  return { microphoneRunning: () => mic !== null }
}

// Watches the levels while `active` holds (for the life of the calling
// component); `onFrame` runs after each update: every frame of the display
// while a view that asks for `everyFrame` watches, else on the page's beat.
export function useLevels(active: Ref<boolean> = ref(true), onFrame?: FrameHook, options: { everyFrame?: boolean } = {}) {
  // The engine outlives the component that first needed it.
  engine ??= effectScope(true).run(makeEngine)!
  let counted = false
  const set = (on: boolean) => {
    if (on === counted) return
    counted = on
    watchers.value += on ? 1 : -1
    if (options.everyFrame) everyFrame.value += on ? 1 : -1
    if (onFrame) {
      if (on) hooks.add(onFrame)
      else hooks.delete(onFrame)
    }
  }
  watch(active, set, { immediate: true })
  onScopeDispose(() => set(false))
  return { levels, watching: computed(() => watchers.value > 0) }
}

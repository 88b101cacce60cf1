// The one source of levels that every visualiser view shares: one frame loop
// and at most one microphone, both running only while a view watches and the
// window shows. A hidden window keeps no microphone open.
import { computed, effectScope, onScopeDispose, ref, watch, type Ref } from 'vue'
import { useDocumentVisibility } from '@vueuse/core'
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
const hooks = new Set<FrameHook>()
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

  function tick(now: number): void {
    frame = requestAnimationFrame(tick)
    const t = now / 1000
    if (mic) {
      mic.analyser.getByteFrequencyData(mic.spectrum)
      const spectrum = mic.spectrum
      stepLevels(levels, (i) => microphoneLevel(i, spectrum), 1)
    } else {
      stepLevels(levels, (i) => syntheticLevel(i, t), helix.status?.playing ? 1 : IDLE_GAIN)
    }
    for (const hook of hooks) hook(now)
  }

  watch(
    [watchers, () => helix.prefs.microphone, shown],
    ([count, wantsMic, visible]) => {
      cancelAnimationFrame(frame)
      frame = 0
      const wanted = count > 0 && wantsMic && visible
      if (!wanted) stopMicrophone()
      if (count > 0 && visible) {
        if (wanted && !mic && pendingFor !== generation) void startMicrophone()
        frame = requestAnimationFrame(tick)
      }
    },
    { immediate: true },
  )

  return { microphoneRunning: () => mic !== null }
}

// Watches the levels while `active` holds (for the life of the calling
// component); `onFrame` runs after each frame's update.
export function useLevels(active: Ref<boolean> = ref(true), onFrame?: FrameHook) {
  // The engine outlives the component that first needed it.
  engine ??= effectScope(true).run(makeEngine)!
  let counted = false
  const set = (on: boolean) => {
    if (on === counted) return
    counted = on
    watchers.value += on ? 1 : -1
    if (onFrame) {
      if (on) hooks.add(onFrame)
      else hooks.delete(onFrame)
    }
  }
  watch(active, set, { immediate: true })
  onScopeDispose(() => set(false))
  return { levels, watching: computed(() => watchers.value > 0) }
}

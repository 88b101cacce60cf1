import { computed, reactive, readonly, ref, shallowRef } from 'vue'
import { loadShell } from '../shell'

export interface Available {
  version: string
  notes: string | null
}

export type Stage = 'idle' | 'checking' | 'latest' | 'available' | 'failed' | 'installing'

// The four update commands; the two kinds of failure differ on purpose: the
// state queries fall back quietly, the actions reject with the core's text.
export interface UpdateBridge {
  enabled(): Promise<boolean>
  check(): Promise<Available | null>
  install(): Promise<unknown>
  stalled(): Promise<string | null>
}

export function makeUpdateBridge(invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>): UpdateBridge {
  return {
    enabled: () => invoke<boolean>('app_updates_enabled').then((on) => on === true, () => false),
    check: () => invoke<Available | null>('app_check_update'),
    install: () => invoke<unknown>('app_install_update'),
    stalled: () =>
      invoke<string | null>('app_update_stalled').then(
        (v) => (typeof v === 'string' ? v : null),
        () => null,
      ),
  }
}

async function loadUpdateBridge(): Promise<UpdateBridge | null> {
  const core = await loadShell('core')
  return core.available() ? makeUpdateBridge(core.invoke) : null
}

export const CHECK_EVERY_MS = 1800000
export const STALLED_NOTE = "It didn't install last time. Try again, or download it from the website."

export function errorText(error: unknown, fallback: string): string {
  if (typeof error === 'string') return error
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string')
    return (error as { message: string }).message
  return fallback
}

export interface UpdatesOptions {
  loadBridge?: () => Promise<UpdateBridge | null>
  now?: () => number
  // Where focus and visibility come from (the page's window and document).
  window?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null
  document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'> | null
}

export function createUpdates(options: UpdatesOptions = {}) {
  const bridgeLoader = options.loadBridge ?? loadUpdateBridge
  const now = options.now ?? (() => Date.now())
  const win = options.window === undefined ? (typeof window === 'undefined' ? null : window) : options.window
  const doc = options.document === undefined ? (typeof document === 'undefined' ? null : document) : options.document

  let bridge: Promise<UpdateBridge | null> | null = null
  const getBridge = () => (bridge ??= bridgeLoader().catch(() => null))

  const enabled = ref(false)
  const stage = ref<Stage>('idle')
  const available = shallowRef<Available | null>(null)
  const problem = ref<string | null>(null)
  const stalledVersion = ref<string | null>(null)
  const dismissed = ref(false)
  let lastCheck = 0
  let checking = false

  const stalledNote = computed(() =>
    stage.value === 'available' && stalledVersion.value !== null && stalledVersion.value === available.value?.version
      ? STALLED_NOTE
      : null,
  )

  async function check(silent = false): Promise<void> {
    if (checking || stage.value === 'installing') return
    checking = true
    try {
      const b = await getBridge()
      if (!b) return
      enabled.value = await b.enabled()
      if (!enabled.value) return
      if (!silent) {
        stage.value = 'checking'
        problem.value = null
      }
      lastCheck = now()
      try {
        const found = await b.check()
        const offer = found && typeof found === 'object' && typeof found.version === 'string' ? found : null
        if (offer && offer.version !== available.value?.version) dismissed.value = false
        available.value = offer
        stage.value = offer ? 'available' : 'latest'
        problem.value = null
      } catch (error) {
        if (silent) return
        stage.value = 'failed'
        problem.value = errorText(error, 'Could not check for updates.')
      }
    } finally {
      checking = false
    }
  }

  function keepChecking(): () => void {
    let stopped = false
    void (async () => {
      const b = await getBridge()
      if (stopped || !b) return
      stalledVersion.value = await b.stalled()
      if (!stopped) await check(true)
    })()
    const timer = setInterval(() => void check(true), CHECK_EVERY_MS)
    const whenDue = () => {
      if (now() - lastCheck >= CHECK_EVERY_MS) void check(true)
    }
    const onVisible = () => {
      if (doc?.visibilityState === 'visible') whenDue()
    }
    win?.addEventListener('focus', whenDue)
    doc?.addEventListener('visibilitychange', onVisible)
    return () => {
      stopped = true
      clearInterval(timer)
      win?.removeEventListener('focus', whenDue)
      doc?.removeEventListener('visibilitychange', onVisible)
    }
  }

  async function install(): Promise<void> {
    if (stage.value !== 'available') return
    stage.value = 'installing'
    problem.value = null
    const b = await getBridge()
    try {
      if (!b) throw null
      await b.install()
      // The core restarts the program; "installing" stays until the page goes.
    } catch (error) {
      stage.value = 'available'
      problem.value = errorText(error, 'The update could not be installed.')
    }
  }

  return reactive({
    enabled: readonly(enabled),
    stage: readonly(stage),
    available: readonly(available),
    problem: readonly(problem),
    stalledNote,
    dismissed,
    check,
    keepChecking,
    install,
  })
}

export type Updates = ReturnType<typeof createUpdates>

let shared: Updates | null = null

// Every component shares one checker.
export function useUpdates(): Updates {
  return (shared ??= createUpdates())
}

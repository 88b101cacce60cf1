import { computed, reactive, shallowRef } from 'vue'
import { loadBridge, type Bridge } from './bridge'
import { initialSnapshot, type Snapshot } from './types'

export function createHelix(bridgeLoader: () => Promise<Bridge | null> = loadBridge) {
  const snapshot = shallowRef<Snapshot>(initialSnapshot())
  const status = computed(() => snapshot.value.status)
  const online = computed(() => snapshot.value.phase === 'connected')
  const isHelix = computed(() => status.value?.family !== 'bSeries')
  const unitName = computed(() => (isHelix.value ? 'Helix' : 'Viroziv'))

  let bridge: Bridge | null = null
  let starting: Promise<void> | null = null

  async function begin(): Promise<void> {
    bridge = await bridgeLoader()
    if (!bridge) return
    bridge.subscribe((next) => {
      snapshot.value = next
    })
    try {
      // Replaces whatever event came in meanwhile: the reply is the core's state now.
      snapshot.value = await bridge.snapshot()
    } catch {
      // The next published snapshot brings the state; nothing to retry.
    }
  }

  // A second call does nothing, also while the first is still under way.
  function start(): Promise<void> {
    starting ??= begin()
    return starting
  }

  return reactive({ snapshot, status, online, isHelix, unitName, start })
}

export type Helix = ReturnType<typeof createHelix>

const helix = createHelix()

// Every component shares the one store.
export function useHelix(): Helix {
  return helix
}

import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createHelix } from '../../src/store/helix'
import { loadBridge, type Bridge } from '../../src/store/bridge'
import { initialSnapshot, type Snapshot } from '../../src/store/types'

function snap(over: Partial<Snapshot>): Snapshot {
  return { ...initialSnapshot(), ...over }
}

const connected = snap({
  phase: 'connected',
  device: { host: '192.168.1.50', port: 80 },
  status: { family: 'helix' },
})

// A bridge whose snapshot reply the test releases by hand.
function fakeBridge() {
  let push: (s: Snapshot) => void = () => {}
  let reply!: { resolve: (s: Snapshot) => void; reject: (e: unknown) => void }
  const bridge: Bridge = {
    snapshot: vi.fn(() => new Promise<Snapshot>((resolve, reject) => (reply = { resolve, reject }))),
    subscribe: vi.fn((handler: (s: Snapshot) => void) => {
      push = handler
    }),
  }
  return {
    bridge,
    push: (s: Snapshot) => push(s),
    answer: (s: Snapshot) => reply.resolve(s),
    fail: (e: unknown) => reply.reject(e),
  }
}

async function settle() {
  for (let i = 0; i < 5; i++) await Promise.resolve()
  await nextTick()
}

describe('store', () => {
  it('starts in the initial state: searching, nothing known', () => {
    const helix = createHelix(async () => null)
    expect(helix.snapshot).toEqual({
      phase: 'searching',
      device: null,
      status: null,
      candidates: [],
      scan: null,
      hint: null,
      retryAt: null,
    })
    expect(helix.online).toBe(false)
    expect(helix.isHelix).toBe(true)
    expect(helix.unitName).toBe('Helix')
  })

  it('subscribes, fetches the snapshot once and follows every event', async () => {
    const fake = fakeBridge()
    const helix = createHelix(async () => fake.bridge)
    const started = helix.start()
    await settle()
    expect(fake.bridge.subscribe).toHaveBeenCalledTimes(1)
    expect(fake.bridge.snapshot).toHaveBeenCalledTimes(1)

    fake.answer(snap({ phase: 'notFound', hint: 'offline' }))
    await started
    expect(helix.snapshot.phase).toBe('notFound')

    fake.push(connected)
    expect(helix.snapshot.phase).toBe('connected')
    expect(helix.online).toBe(true)
    expect(helix.snapshot.device).toEqual({ host: '192.168.1.50', port: 80 })

    fake.push(snap({ phase: 'reconnecting', device: connected.device, status: connected.status }))
    expect(helix.online).toBe(false)
  })

  it('does nothing on a second start, also while the first is under way', async () => {
    const fake = fakeBridge()
    const loader = vi.fn(async () => fake.bridge)
    const helix = createHelix(loader)
    const first = helix.start()
    const second = helix.start()
    await settle()
    fake.answer(connected)
    await Promise.all([first, second])
    await helix.start()
    expect(loader).toHaveBeenCalledTimes(1)
    expect(fake.bridge.subscribe).toHaveBeenCalledTimes(1)
    expect(fake.bridge.snapshot).toHaveBeenCalledTimes(1)
  })

  it('lets the snapshot reply replace an event that came while it was pending', async () => {
    const fake = fakeBridge()
    const helix = createHelix(async () => fake.bridge)
    const started = helix.start()
    await settle()
    fake.push(snap({ phase: 'choosing' }))
    expect(helix.snapshot.phase).toBe('choosing')
    fake.answer(connected)
    await started
    expect(helix.snapshot.phase).toBe('connected')
  })

  it('keeps its state when the snapshot call fails, and still follows events', async () => {
    const fake = fakeBridge()
    const helix = createHelix(async () => fake.bridge)
    const started = helix.start()
    await settle()
    fake.fail({ code: 'invalid', message: 'nope' })
    await expect(started).resolves.toBeUndefined()
    expect(helix.snapshot.phase).toBe('searching')
    fake.push(connected)
    expect(helix.snapshot.phase).toBe('connected')
  })

  it('stays searching without a shell', async () => {
    const helix = createHelix(async () => null)
    await helix.start()
    expect(helix.snapshot.phase).toBe('searching')
  })

  it.each([
    [null, true, 'Helix'],
    [{ family: 'helix' as const }, true, 'Helix'],
    [{ family: 'bSeries' as const }, false, 'Viroziv'],
  ])('names the unit by its family (status %j)', async (status, isHelix, unitName) => {
    const fake = fakeBridge()
    const helix = createHelix(async () => fake.bridge)
    const started = helix.start()
    await settle()
    fake.answer(snap({ phase: 'connected', device: { host: 'unit-7.lan', port: 8080 }, status }))
    await started
    expect(helix.isHelix).toBe(isHelix)
    expect(helix.unitName).toBe(unitName)
  })
})

describe('bridge', () => {
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window
  })

  it('is absent when the shell injected nothing', async () => {
    ;(globalThis as { window?: unknown }).window = {}
    expect(await loadBridge()).toBeNull()
  })

  it('carries helix_snapshot and "helix:state" through the injected shell', async () => {
    const handlers: Array<(p: unknown) => void> = []
    const shell = {
      invoke: vi.fn(async () => connected),
      listen: vi.fn((_event: string, handler: (p: unknown) => void) => {
        handlers.push(handler)
      }),
    }
    ;(globalThis as { window?: unknown }).window = { __dorvane: shell }

    const helix = createHelix()
    await helix.start()
    expect(shell.invoke).toHaveBeenCalledWith('helix_snapshot', {})
    expect(shell.listen).toHaveBeenCalledWith('helix:state', expect.any(Function))
    expect(helix.snapshot.phase).toBe('connected')

    handlers[0]!(snap({ phase: 'notFound' }))
    expect(helix.snapshot.phase).toBe('notFound')
  })
})

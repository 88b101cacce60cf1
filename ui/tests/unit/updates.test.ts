import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createUpdates, STALLED_NOTE, type Available, type UpdateBridge } from '../../src/store/updates'

// A fake of the four commands: each answer is a value, or an Error-like to reject with.
function fakeBridge(over: Partial<Record<keyof UpdateBridge, () => Promise<unknown>>> = {}) {
  const calls: string[] = []
  const make = <K extends keyof UpdateBridge>(name: K, fallback: () => Promise<unknown>) =>
    (() => {
      calls.push(name)
      return (over[name] ?? fallback)()
    }) as UpdateBridge[K]
  const bridge: UpdateBridge = {
    enabled: make('enabled', () => Promise.resolve(true)),
    check: make('check', () => Promise.resolve(null)),
    install: make('install', () => Promise.resolve(null)),
    stalled: make('stalled', () => Promise.resolve(null)),
  }
  return { bridge, calls }
}

class Events {
  handlers = new Map<string, Set<() => void>>()
  visibilityState = 'visible'
  addEventListener(name: string, fn: () => void) {
    if (!this.handlers.has(name)) this.handlers.set(name, new Set())
    this.handlers.get(name)!.add(fn)
  }
  removeEventListener(name: string, fn: () => void) {
    this.handlers.get(name)?.delete(fn)
  }
  fire(name: string) {
    for (const fn of this.handlers.get(name) ?? []) fn()
  }
}

const offer = (version: string): Available => ({ version, notes: 'Fixes.' })

function setup(over: Parameters<typeof fakeBridge>[0] = {}) {
  const { bridge, calls } = fakeBridge(over)
  const win = new Events()
  const doc = new Events()
  const updates = createUpdates({
    loadBridge: () => Promise.resolve(bridge),
    now: () => Date.now(),
    window: win as unknown as Window,
    document: doc as unknown as Document,
  })
  return { updates, calls, win, doc }
}

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

describe('checking', () => {
  it('makes no check in a build without a feed', async () => {
    const { updates, calls } = setup({ enabled: () => Promise.resolve(false) })
    await updates.check()
    expect(updates.enabled).toBe(false)
    expect(updates.stage).toBe('idle')
    expect(calls).toEqual(['enabled'])
  })

  const cases: Array<[string, boolean, () => Promise<unknown>, string, string | null]> = [
    ['an offer', false, () => Promise.resolve(offer('1.1.0')), 'available', null],
    ['no offer', false, () => Promise.resolve(null), 'latest', null],
    ['a failure with text', false, () => Promise.reject('The update feed could not be reached.'), 'failed', 'The update feed could not be reached.'],
    ['a failure with a message', false, () => Promise.reject({ code: 'invalid', message: 'Bad feed.' }), 'failed', 'Bad feed.'],
    ['a failure with neither', false, () => Promise.reject(42), 'failed', 'Could not check for updates.'],
    ['a silent failure', true, () => Promise.reject('down'), 'idle', null],
  ]
  for (const [name, silent, check, stage, problem] of cases) {
    it(`ends a ${silent ? 'silent ' : ''}check after ${name} in "${stage}"`, async () => {
      const { updates } = setup({ check })
      await updates.check(silent)
      expect([updates.stage, updates.problem]).toEqual([stage, problem])
    })
  }

  it('leaves "latest" alone when a later silent check fails', async () => {
    let n = 0
    const { updates } = setup({ check: () => (++n === 1 ? Promise.resolve(null) : Promise.reject('down')) })
    await updates.check()
    await updates.check(true)
    expect([updates.stage, updates.problem]).toEqual(['latest', null])
  })

  it('keeps "Later" for the same version and drops it for a newer one', async () => {
    let version = '1.1.0'
    const { updates } = setup({ check: () => Promise.resolve(offer(version)) })
    await updates.check()
    updates.dismissed = true
    await updates.check(true)
    expect(updates.dismissed).toBe(true)
    version = '1.2.0'
    await updates.check(true)
    expect(updates.dismissed).toBe(false)
  })
})

describe('keeping watch', () => {
  it('notes a stalled version and shows the note when that version is found again', async () => {
    const { updates } = setup({ stalled: () => Promise.resolve('1.1.0'), check: () => Promise.resolve(offer('1.1.0')) })
    const stop = updates.keepChecking()
    await vi.advanceTimersByTimeAsync(0)
    expect(updates.stage).toBe('available')
    expect(updates.stalledNote).toBe(STALLED_NOTE)
    stop()
  })

  it('has no note for another version', async () => {
    const { updates } = setup({ stalled: () => Promise.resolve('1.0.9'), check: () => Promise.resolve(offer('1.1.0')) })
    const stop = updates.keepChecking()
    await vi.advanceTimersByTimeAsync(0)
    expect(updates.stalledNote).toBe(null)
    stop()
  })

  it('checks every half hour, and on focus only once half an hour has passed', async () => {
    const { updates, calls, win, doc } = setup()
    const stop = updates.keepChecking()
    await vi.advanceTimersByTimeAsync(0)
    const checks = () => calls.filter((c) => c === 'check').length
    expect(checks()).toBe(1)
    await vi.advanceTimersByTimeAsync(10 * 60000)
    win.fire('focus')
    await vi.advanceTimersByTimeAsync(0)
    expect(checks()).toBe(1)
    await vi.advanceTimersByTimeAsync(20 * 60000)
    expect(checks()).toBe(2)
    await vi.advanceTimersByTimeAsync(2 * 60000)
    // 32 minutes after the start: the timer's check at 30 minutes is 2 minutes old.
    doc.fire('visibilitychange')
    await vi.advanceTimersByTimeAsync(0)
    expect(checks()).toBe(2)
    stop()
    await vi.advanceTimersByTimeAsync(60 * 60000)
    win.fire('focus')
    expect(checks()).toBe(2)
  })

  it('checks on focus after 31 minutes without one', async () => {
    let n = 0
    const { updates, calls, win } = setup({ check: () => (++n, Promise.resolve(null)) })
    // No timer: the first check only, then focus after 31 minutes.
    await updates.check(true)
    const stop = updates.keepChecking()
    await vi.advanceTimersByTimeAsync(0)
    const before = calls.filter((c) => c === 'check').length
    vi.setSystemTime(Date.now() + 31 * 60000)
    win.fire('focus')
    await vi.advanceTimersByTimeAsync(0)
    expect(calls.filter((c) => c === 'check').length).toBe(before + 1)
    stop()
  })
})

describe('installing', () => {
  it('installs only an offer, and shows the failure back in "available"', async () => {
    const { updates, calls } = setup({
      check: () => Promise.resolve(offer('1.1.0')),
      install: () => Promise.reject('The signature did not match.'),
    })
    await updates.install()
    expect(calls).not.toContain('install')
    await updates.check()
    await updates.install()
    expect([updates.stage, updates.problem]).toEqual(['available', 'The signature did not match.'])
  })

  it('stays "installing" when the install goes ahead, and refuses a check then', async () => {
    const { updates, calls } = setup({ check: () => Promise.resolve(offer('1.1.0')), install: () => new Promise(() => {}) })
    await updates.check()
    void updates.install()
    await vi.advanceTimersByTimeAsync(0)
    expect(updates.stage).toBe('installing')
    const before = calls.length
    await updates.check()
    expect(calls.length).toBe(before)
  })

  it('falls back to its own text for a failure without one', async () => {
    const { updates } = setup({ check: () => Promise.resolve(offer('1.1.0')), install: () => Promise.reject({}) })
    await updates.check()
    await updates.install()
    expect(updates.problem).toBe('The update could not be installed.')
  })
})

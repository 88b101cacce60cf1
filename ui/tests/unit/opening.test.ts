import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useOpening } from '../../src/components/connection/opening'

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  useOpening().keepSearchingFor(0)
  vi.useRealTimers()
})

describe('keeping the search going', () => {
  it('keeps on for ever without a limit, and for the given time with one', () => {
    const { state, keepSearchingFor } = useOpening()
    keepSearchingFor()
    vi.advanceTimersByTime(60000)
    expect(state.keepSearching).toBe(true)
    keepSearchingFor(5000)
    vi.advanceTimersByTime(4999)
    expect(state.keepSearching).toBe(true)
    vi.advanceTimersByTime(1)
    expect(state.keepSearching).toBe(false)
  })

  it('stops at once for 0, and a later call cancels a pending end', () => {
    const { state, keepSearchingFor } = useOpening()
    keepSearchingFor(5000)
    keepSearchingFor(0)
    expect(state.keepSearching).toBe(false)
    keepSearchingFor(1000)
    keepSearchingFor()
    vi.advanceTimersByTime(2000)
    expect(state.keepSearching).toBe(true)
  })
})

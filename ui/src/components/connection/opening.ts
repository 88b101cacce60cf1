import { reactive } from 'vue'

// Shared by the opening screen and the connection screen: while the opening
// plays (and a little after) a failed search is retried rather than shown.
const state = reactive({ landing: false, keepSearching: false })
let end: ReturnType<typeof setTimeout> | undefined

// No argument keeps searching until told otherwise; 0 or less stops now.
function keepSearchingFor(ms?: number): void {
  clearTimeout(end)
  end = undefined
  state.keepSearching = ms === undefined || ms > 0
  if (ms !== undefined && ms > 0 && Number.isFinite(ms)) {
    end = setTimeout(() => {
      end = undefined
      state.keepSearching = false
    }, ms)
  }
}

function setLanding(on: boolean): void {
  state.landing = on
}

export function useOpening() {
  return { state, keepSearchingFor, setLanding }
}

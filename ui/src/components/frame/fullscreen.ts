import { ref } from 'vue'
import { loadShell } from '../../shell'

export const FULLSCREEN_RECHECK_MS = 800

const fullscreen = ref(false)
let watching = false

async function read(): Promise<void> {
  try {
    const w = await loadShell('window')
    fullscreen.value = (await w.isFullscreen()) === true
  } catch {
    fullscreen.value = false
  }
}

// One shared flag: read once, then at every resize and again once the
// window has settled into its new size.
export function useFullscreen() {
  if (!watching && typeof window !== 'undefined') {
    watching = true
    void read()
    window.addEventListener('resize', () => {
      void read()
      setTimeout(() => void read(), FULLSCREEN_RECHECK_MS)
    })
  }
  return fullscreen
}

import { invoke } from './core'

// The shell's window operations that the page may use.
export type Theme = 'light' | 'dark' | null

export function setTheme(theme: Theme): Promise<void> {
  return invoke('set_theme', { theme })
}

export function isFullscreen(): Promise<boolean> {
  return invoke('is_fullscreen')
}

export function startDragging(): Promise<void> {
  return invoke('start_dragging')
}

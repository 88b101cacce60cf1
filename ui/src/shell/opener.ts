import { invoke } from './core'

// Opens one of the shell's allowed link targets in the user's browser.
export function openUrl(url: string): Promise<void> {
  return invoke('open_url', { url })
}

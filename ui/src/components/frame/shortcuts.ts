import type { Key } from '../../store/types'

// What a key press asks of the frame; null when the frame leaves it alone.
export type Shortcut =
  | { kind: 'press'; key: Key }
  | { kind: 'volume'; by: number }
  | { kind: 'visualiser' }
  | { kind: 'find' }

export interface KeyPress {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  altKey?: boolean
}

const TEXT_INPUTS = new Set(['text', 'search', 'email', 'number', 'password', 'tel', 'url', ''])

// Where typed characters go: a text field, a text area, a choice list or
// anything editable.
export function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false
  if (target instanceof HTMLInputElement) return TEXT_INPUTS.has(target.type)
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true
  return target instanceof HTMLElement && target.isContentEditable
}

// Space activates any control it lands on (switches, tabs, links as well as
// buttons), so it must not also play.
export function onControl(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false
  return (
    target.closest(
      'button, a[href], summary, input, select, textarea, [role="button"], [role="switch"], [role="tab"], [role="radio"], [role="checkbox"], [role="option"], [role="menuitem"], [role="slider"]',
    ) !== null
  )
}

// "Ctrl" on Linux; the Command key counts too, so a Mac keyboard works the same.
export function shortcutOf(press: KeyPress, target: EventTarget | null): Shortcut | null {
  const command = press.ctrlKey || press.metaKey
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key
  if (command && key === 'f') return { kind: 'find' }
  if (inTextField(target)) return null
  if (command) {
    if (key === 'ArrowRight') return { kind: 'press', key: 'next' }
    if (key === 'ArrowLeft') return { kind: 'press', key: 'back' }
    if (key === 'ArrowUp') return { kind: 'volume', by: 5 }
    if (key === 'ArrowDown') return { kind: 'volume', by: -5 }
    return null
  }
  if (press.altKey) return null
  if (key === ' ' && !onControl(target)) return { kind: 'press', key: 'play' }
  if (key === 'v') return { kind: 'visualiser' }
  return null
}

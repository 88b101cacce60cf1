import type { Status } from '../../store/types'

export type SectionId = 'now' | 'cd' | 'sd' | 'library' | 'playlists' | 'usb' | 'radio' | 'history' | 'settings'

export type SectionIcon = 'notes' | 'disc' | 'drive' | 'vinyl' | 'playlist' | 'usb' | 'radio' | 'clock' | 'gear'

export interface Section {
  id: SectionId
  name: string
  // The icon's name in sectionIcons.ts, which only the views that draw it load.
  icon: SectionIcon
}

const NOW: Section = { id: 'now', name: 'Playing', icon: 'notes' }
const CD: Section = { id: 'cd', name: 'CD', icon: 'disc' }
const SD: Section = { id: 'sd', name: 'SD Card', icon: 'drive' }
const LIBRARY: Section = { id: 'library', name: 'Library', icon: 'vinyl' }
const PLAYLISTS: Section = { id: 'playlists', name: 'Playlists', icon: 'playlist' }
const USB: Section = { id: 'usb', name: 'USB', icon: 'usb' }
const RADIO: Section = { id: 'radio', name: 'Radio', icon: 'radio' }
const HISTORY: Section = { id: 'history', name: 'History', icon: 'clock' }
const SETTINGS: Section = { id: 'settings', name: 'Settings', icon: 'gear' }

// The library column's tabs for the unit on show, in order.
export function libraryTabs(status: Status | null): Section[] {
  const family = status?.family === 'bSeries' ? [LIBRARY, PLAYLISTS, CD, USB] : [CD, SD]
  return [...family, ...(status?.radio ? [RADIO] : []), HISTORY, SETTINGS]
}

// The narrow window's bottom bar: the player first, then the tabs.
export function sections(status: Status | null): Section[] {
  return [NOW, ...libraryTabs(status)]
}

// The tabs with a filter or search box.
export function searchableTabs(status: Status | null): SectionId[] {
  return status?.family === 'bSeries' ? ['library', 'playlists', 'cd', 'usb'] : ['cd', 'sd']
}

// The tabs whose box is the frame's filter (the Library tab has its own search).
export function filteredTabs(status: Status | null): SectionId[] {
  return status?.family === 'bSeries' ? ['playlists', 'cd', 'usb'] : ['cd', 'sd']
}

export function filterPlaceholder(tab: SectionId, playlistOpen: boolean): string {
  if (tab === 'cd') return 'Filter tracks'
  if (tab === 'playlists') return playlistOpen ? 'Filter this playlist' : 'Filter playlists'
  return 'Filter this folder'
}

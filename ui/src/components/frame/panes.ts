import { defineAsyncComponent, type Component } from 'vue'
import type { SectionId } from './sections'

// Every pane of the library column, in one place. Each loads on first show,
// so the first screen does not wait for panes the unit may never offer.
const helixCd = defineAsyncComponent(() => import('../panes/helix-cd/HelixCd.vue'))
const sdCard = defineAsyncComponent(() => import('../panes/sd-card/SdCard.vue'))
const library = defineAsyncComponent(() => import('../panes/library/VirozivLibrary.vue'))
const playlists = defineAsyncComponent(() => import('../panes/playlists/VirozivPlaylists.vue'))
const virozivCd = defineAsyncComponent(() => import('../panes/viroziv-cd/VirozivCd.vue'))
const usb = defineAsyncComponent(() => import('../panes/usb/VirozivUsb.vue'))
const radio = defineAsyncComponent(() => import('../radio/RadioPanel.vue'))
const history = defineAsyncComponent(() => import('../history/HistoryList.vue'))
const settings = defineAsyncComponent(() => import('../settings/SettingsPanel.vue'))

export function paneFor(tab: SectionId, bSeries: boolean): Component | null {
  switch (tab) {
    case 'cd':
      return bSeries ? virozivCd : helixCd
    case 'sd':
      return sdCard
    case 'library':
      return library
    case 'playlists':
      return playlists
    case 'usb':
      return usb
    case 'radio':
      return radio
    case 'history':
      return history
    case 'settings':
      return settings
    default:
      return null
  }
}

// The full-window visualiser, loaded when first opened.
export const VisualiserStage = defineAsyncComponent(() => import('../visualiser/VisualiserStage.vue'))

// The player column; it comes in with the first unit, after the first screen.
export const NowPlaying = defineAsyncComponent(() => import('../now-playing/NowPlaying.vue'))

// The frame's parts that only a connected unit needs.
export const LibraryPane = defineAsyncComponent(() => import('./LibraryPane.vue'))
export const SectionBar = defineAsyncComponent(() => import('./SectionBar.vue'))
export const DeviceMenu = defineAsyncComponent(() => import('./DeviceMenu.vue'))
export const ZonePicker = defineAsyncComponent(() => import('./ZonePicker.vue'))

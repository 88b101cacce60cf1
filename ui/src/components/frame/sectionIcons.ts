import type { Component } from 'vue'
import {
  PhClockCounterClockwise,
  PhDisc,
  PhGear,
  PhHardDrive,
  PhMusicNotes,
  PhPlaylist,
  PhRadio,
  PhUsb,
  PhVinylRecord,
} from '@phosphor-icons/vue'
import type { SectionIcon } from './sections'

export const sectionIcons: Record<SectionIcon, Component> = {
  notes: PhMusicNotes,
  disc: PhDisc,
  drive: PhHardDrive,
  vinyl: PhVinylRecord,
  playlist: PhPlaylist,
  usb: PhUsb,
  radio: PhRadio,
  clock: PhClockCounterClockwise,
  gear: PhGear,
}

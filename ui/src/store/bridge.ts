import { loadShell } from '../shell'
import { pictureUrl, releaseUrl, typedPicture, type Bytes, type Picture } from '../lib/picture'
import type {
  DiscMatch,
  FileEntry,
  Item,
  Key,
  Play,
  RadioAct,
  RadioItem,
  RipRequest,
  RipStarted,
  SearchKind,
  Setting,
  Snapshot,
  UnitInfo,
  UsbEntry,
} from './types'

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>
type Listen = <T>(event: string, handler: (payload: T) => void) => void

// Web pictures kept by address; the oldest go first.
export const WEB_PICTURES_KEPT = 300

// The store's one way to the core: one wrapper per command, with the
// arguments under the keys the core decodes.
export function makeBridge(invoke: Invoke, listen: Listen) {
  const bytes = (name: string, args: Record<string, unknown>) =>
    invoke<Bytes>(name, args).then((reply) => typedPicture(reply))

  // One entry per address, pending or done; a failure drops its entry so a
  // later ask tries again.
  const webPictures = new Map<string, Promise<string>>()
  function webImage(url: string): Promise<string> {
    const kept = webPictures.get(url)
    if (kept) return kept
    const request = bytes('web_image', { url }).then(pictureUrl)
    webPictures.set(url, request)
    request.catch(() => {
      if (webPictures.get(url) === request) webPictures.delete(url)
    })
    while (webPictures.size > WEB_PICTURES_KEPT) {
      const [oldest, pending] = webPictures.entries().next().value as [string, Promise<string>]
      webPictures.delete(oldest)
      pending.then(releaseUrl, () => {})
    }
    return request
  }

  return {
    snapshot: () => invoke<Snapshot>('helix_snapshot'),
    subscribe: (handler: (snapshot: Snapshot) => void) => listen<Snapshot>('helix:state', handler),
    rescan: () => invoke<null>('helix_rescan'),
    connect: (address: string) => invoke<null>('helix_connect', { address }),
    press: (key: Key) => invoke<null>('helix_press', { key }),
    setVolume: (volume: number) => invoke<null>('helix_set_volume', { volume }),
    setSnippet: (seconds: number) => invoke<null>('helix_set_snippet', { seconds }),
    pickZone: (zone: string) => invoke<null>('helix_pick_zone', { zone }),
    tracks: () => invoke<string[]>('helix_tracks'),
    playTrack: (index: number) => invoke<null>('helix_play_track', { index }),
    files: (path: string) => invoke<FileEntry[]>('helix_files', { path }),
    playFile: (path: string) => invoke<null>('helix_play_file', { path }),
    chooseFile: (name: string) => invoke<string | null>('helix_choose_file', { name }),
    chooseFolder: () => invoke<string | null>('helix_choose_folder'),
    download: (path: string, dest: string) => invoke<number>('helix_download', { path, dest }),
    settings: () => invoke<Setting[]>('helix_settings'),
    setSetting: (key: string, value: number) => invoke<Setting[]>('helix_set_setting', { key, value }),
    art: (path: string): Promise<Picture> => bytes('helix_art', { path }),
    webImage,
    radioTop: () => invoke<RadioItem[]>('helix_radio_top'),
    radioOpen: (index: number) => invoke<RadioItem[]>('helix_radio_open', { index }),
    radioPlayListed: (index: number) => invoke<null>('helix_radio_play_listed', { index }),
    radioBack: () => invoke<RadioItem[]>('helix_radio_back'),
    radioSearch: (text: string) => invoke<RadioItem[]>('helix_radio_search', { text }),
    radioAct: (act: RadioAct, index: number) => invoke<null>('helix_radio_act', { act, index }),
    search: (kind: SearchKind, text: string, offset: number, count: number) =>
      invoke<Item[]>('viroziv_search', { kind, text, offset, count }),
    artistAlbums: (artist: number) => invoke<Item[]>('viroziv_artist_albums', { artist }),
    albumTracks: (album: number) => invoke<Item[]>('viroziv_album_tracks', { album }),
    playlists: () => invoke<Item[]>('viroziv_playlists'),
    playlistTracks: (playlist: number) => invoke<Item[]>('viroziv_playlist_tracks', { playlist }),
    presets: () => invoke<Item[]>('viroziv_presets'),
    savePreset: (fromSearch: boolean, index: number, slot: number) =>
      invoke<null>('viroziv_save_preset', { fromSearch, index, slot }),
    playItem: (id: number) => invoke<null>('viroziv_play_item', { id }),
    playCd: (track: number) => invoke<null>('viroziv_play_cd', { track }),
    cdMatches: () => invoke<unknown>('viroziv_cd_matches'),
    discLookup: () => invoke<DiscMatch[]>('viroziv_disc_lookup'),
    rip: (rip: RipRequest) => invoke<RipStarted>('viroziv_rip', { rip }),
    rename: (id: number, name: string) => invoke<null>('viroziv_rename', { id, name }),
    moveAlbum: (album: number, artist: string) => invoke<null>('viroziv_move_album', { album, artist }),
    playPlaylistFrom: (playlist: number, track: number) =>
      invoke<null>('viroziv_play_playlist_from', { playlist, track }),
    addToPlaylist: (id: number, playlist: number) => invoke<null>('viroziv_add_to_playlist', { id, playlist }),
    newPlaylist: (name: string) => invoke<Item>('viroziv_new_playlist', { name }),
    removeFromPlaylist: (playlist: number, place: number, track: number) =>
      invoke<null>('viroziv_remove_from_playlist', { playlist, place, track }),
    deletePlaylist: (playlist: number, name: string) => invoke<null>('viroziv_delete_playlist', { playlist, name }),
    deleteItem: (id: number, name: string) => invoke<null>('viroziv_delete_item', { id, name }),
    queue: (id: number) => invoke<null>('viroziv_queue', { id }),
    albumArt: (album: number): Promise<Picture> => bytes('viroziv_album_art', { album }),
    setAlbumArt: (album: number, url: string) => invoke<null>('viroziv_set_album_art', { album, url }),
    unitInfo: () => invoke<UnitInfo>('viroziv_unit_info'),
    rescanDisk: () => invoke<null>('viroziv_rescan_disk'),
    usbFolder: (path: string) => invoke<UsbEntry[]>('viroziv_usb_folder', { path }),
    usbImport: (path: string) => invoke<null>('viroziv_usb_import', { path }),
    unitLog: () => invoke<string[]>('viroziv_unit_log'),
    setShuffle: (on: boolean) => invoke<null>('viroziv_set_shuffle', { on }),
    seek: (fraction: number) => invoke<null>('viroziv_seek', { fraction }),
    history: () => invoke<Play[]>('helix_history'),
    clearHistory: () => invoke<null>('helix_clear_history'),
    setMediaKeys: (enabled: boolean) => invoke<null>('helix_media_keys', { enabled }),
    setKeepInTray: (keep: boolean) => invoke<null>('app_keep_in_tray', { keep }),
    logTail: () => invoke<string[]>('app_log_tail'),
    hello: () => invoke<string | null>('helix_hello'),
  }
}

export type Bridge = ReturnType<typeof makeBridge>

// Null when the page runs without the desktop shell (a plain browser).
export async function loadBridge(): Promise<Bridge | null> {
  const [core, event] = await Promise.all([loadShell('core'), loadShell('event')])
  if (!core.available()) return null
  return makeBridge(core.invoke, event.listen)
}

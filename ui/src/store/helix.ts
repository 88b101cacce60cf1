import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { loadShell } from '../shell'
import { pictureUrl, releaseUrl } from '../lib/picture'
import { tintOfPicture } from '../lib/tint'
import { CARD_ROOT } from '../lib/listing'
import { loadBridge, type Bridge } from './bridge'
import { makeCovers } from './covers'
import { readPrefs, writePrefs, type Prefs } from './prefs'
import { makeSaving, type Progress } from './saving'
import {
  initialSnapshot,
  type FileEntry,
  type Key,
  type Play,
  type RadioAct,
  type RadioItem,
  type Setting,
  type Snapshot,
  type UnitInfo,
} from './types'

export type Tone = 'error' | 'info'
export type Theme = 'light' | 'dark' | null

export interface HelixOptions {
  loadBridge?: () => Promise<Bridge | null>
  storage?: Storage | null
  root?: Element | null
  setTheme?: (theme: Theme) => Promise<unknown>
  tint?: (url: string) => Promise<string | null>
}

// Timings the screens rely on.
export const VOLUME_SEND_MS = 120
export const VOLUME_HOLD_MS = 2000
export const NOTICE_MIN_MS = 8000
export const NOTICE_MS_PER_CHAR = 90
export const HISTORY_DELAY_MS = 400
export const STATION_START_MS = 40000
export const STATION_RESUME_MS = 12000
export const STATION_PICTURE_MS = 5000
export const FAVOURITE_WAIT_MS = 4000
export const PICTURE_RELEASE_MS = 2000
export const UNIT_LOG_KEPT = 200

function defaultStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage
  } catch {
    return null
  }
}

// The message of a {code, message} rejection; bare-text rejections have none.
function messageOf(error: unknown): string | null {
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string')
    return (error as { message: string }).message
  return null
}

export function createHelix(given: HelixOptions | (() => Promise<Bridge | null>) = {}) {
  const options: HelixOptions = typeof given === 'function' ? { loadBridge: given } : given
  const bridgeLoader = options.loadBridge ?? loadBridge
  const storage = options.storage === undefined ? defaultStorage() : options.storage
  const root = options.root === undefined ? (typeof document === 'undefined' ? null : document.documentElement) : options.root
  const setTheme = options.setTheme ?? ((theme: Theme) => loadShell('window').then((w) => w.setTheme(theme)))
  const tint = options.tint ?? tintOfPicture

  let bridge: Bridge | null = null
  let starting: Promise<void> | null = null

  // --- session state and what follows from it
  const snapshot = shallowRef<Snapshot>(initialSnapshot())
  const status = computed(() => snapshot.value.status)
  const online = computed(() => snapshot.value.phase === 'connected')
  const isHelix = computed(() => status.value?.family !== 'bSeries')
  const unitName = computed(() => (isHelix.value ? 'Helix' : 'Viroziv'))
  const onRadio = computed(() => {
    const s = status.value
    if (!s) return false
    if (s.family === 'bSeries') return s.source === 'Internet Radio' && (!!s.station || !!s.track)
    return s.source === 'Radio' && !!s.station
  })
  const stationIsFavourite = computed(() => {
    const station = status.value?.station
    return !!station && (status.value?.favourites ?? []).some((f) => f.name === station)
  })

  // --- notices
  const notice = ref<string | null>(null)
  const noticeTone = ref<Tone>('error')
  let noticeTimer: ReturnType<typeof setTimeout> | undefined

  function say(text: string, tone: Tone = 'error'): void {
    notice.value = text
    noticeTone.value = tone
    clearTimeout(noticeTimer)
    noticeTimer = setTimeout(dismissNotice, Math.max(NOTICE_MIN_MS, NOTICE_MS_PER_CHAR * text.length))
  }

  function dismissNotice(): void {
    clearTimeout(noticeTimer)
    notice.value = null
  }

  // The call wrapper: a failure becomes one error notice and no result.
  async function viroziv<T>(fn: (bridge: Bridge) => Promise<T>): Promise<T | undefined> {
    if (!bridge) return undefined
    try {
      return await fn(bridge)
    } catch (error) {
      say(messageOf(error) ?? `Something went wrong talking to the ${unitName.value}.`)
      return undefined
    }
  }
  const act = (fn: (bridge: Bridge) => Promise<unknown>) => viroziv((b) => fn(b).then(() => true as const))

  // --- preferences
  const read = readPrefs(storage)
  const prefs = reactive<Prefs>(read.prefs)
  if (read.writeNow) writePrefs(storage, prefs)
  watch(prefs, () => writePrefs(storage, prefs), { deep: true, flush: 'sync' })

  watch(
    () => prefs.appearance,
    (appearance) => {
      const theme: Theme = appearance === 'light' || appearance === 'dark' ? appearance : null
      if (root) {
        if (theme) root.setAttribute('data-theme', theme)
        else root.removeAttribute('data-theme')
      }
      setTheme(theme).catch(() => {})
    },
    { immediate: true },
  )

  // --- volume: paced sends, and a hold so a stale status does not pull the slider back
  const localVolume = ref<number | null>(null)
  const volume = computed(() => localVolume.value ?? status.value?.volume ?? 0)
  let volumeSend: ReturnType<typeof setTimeout> | undefined
  let volumeHold: ReturnType<typeof setTimeout> | undefined

  function setVolume(value: number): void {
    localVolume.value = Math.min(100, Math.max(1, Math.round(value)))
    if (volumeSend === undefined) {
      volumeSend = setTimeout(() => {
        volumeSend = undefined
        const v = localVolume.value
        if (v !== null) void act((b) => b.setVolume(v))
      }, VOLUME_SEND_MS)
    }
    clearTimeout(volumeHold)
    volumeHold = setTimeout(() => {
      localVolume.value = null
    }, VOLUME_HOLD_MS)
  }

  // --- radio: a station takes a while to start, and the page says so
  const radioStarting = ref<string | null>(null)
  let startEnd: ReturnType<typeof setTimeout> | undefined
  let startResumes = false
  let startArt: string | null = null

  function endStarting(): void {
    clearTimeout(startEnd)
    radioStarting.value = null
  }

  function startStation(name: string, resumes: boolean): void {
    if (!isHelix.value) return
    radioStarting.value = name
    startResumes = resumes
    if (!resumes) startArt = status.value?.artWeb ?? null
    clearTimeout(startEnd)
    startEnd = setTimeout(endStarting, resumes ? STATION_RESUME_MS : STATION_START_MS)
    say(
      resumes
        ? `Starting ${name} again. It takes a few seconds before you hear it.`
        : `Starting ${name}. A station takes about 25 seconds to begin.`,
      'info',
    )
  }

  async function press(key: Key): Promise<true | undefined> {
    if (onRadio.value && (key === 'back' || key === 'next')) return undefined
    if (radioStarting.value !== null && key !== 'eject') {
      say(`${radioStarting.value} is still starting.`, 'info')
      return undefined
    }
    if (onRadio.value && key === 'play' && !status.value?.playing) {
      startStation(status.value?.station || 'The station', true)
      const ok = await act((b) => b.press(key))
      if (!ok) endStarting()
      return ok
    }
    return act((b) => b.press(key))
  }

  async function startsPlaying(name: string, request: (b: Bridge) => Promise<unknown>) {
    startStation(name, false)
    const ok = await act(request)
    if (!ok) endStarting()
    return ok
  }
  const radioPlayListed = (index: number, name: string) => startsPlaying(name, (b) => b.radioPlayListed(index))
  const radioPlay = (radioAct: RadioAct, index: number, name: string) =>
    startsPlaying(name, (b) => b.radioAct(radioAct, index))

  // --- lists loaded from the unit
  const tracks = shallowRef<string[]>([])
  const path = ref(CARD_ROOT)
  const files = shallowRef<FileEntry[]>([])
  const filesLoading = ref(false)
  const settings = shallowRef<Setting[]>([])
  const history = shallowRef<Play[]>([])
  const radioItems = shallowRef<RadioItem[]>([])
  const radioResults = shallowRef<RadioItem[] | null>(null)
  const radioLoading = ref(false)
  let folderLoads = 0

  async function loadTracks(): Promise<void> {
    // A B-series disc is read by its own pane; the Helix command would only be refused.
    const helixDisc = online.value && isHelix.value && status.value?.cdReady === true
    tracks.value = helixDisc ? ((await viroziv((b) => b.tracks())) ?? []) : []
  }

  // Only the latest load's answer is shown.
  async function refreshFiles(): Promise<void> {
    const load = ++folderLoads
    if (!status.value?.sdMounted) {
      files.value = []
      filesLoading.value = false
      return
    }
    filesLoading.value = true
    const listed = await viroziv((b) => b.files(path.value))
    if (load !== folderLoads) return
    files.value = listed ?? []
    filesLoading.value = false
  }

  async function loadSettings(): Promise<void> {
    const listed = await viroziv((b) => b.settings())
    if (listed) settings.value = listed
  }

  async function loadHistory(): Promise<void> {
    const listed = await viroziv((b) => b.history())
    if (listed) history.value = listed
  }

  async function radioListing(fn: (b: Bridge) => Promise<RadioItem[]>): Promise<RadioItem[] | undefined> {
    radioLoading.value = true
    const listed = await viroziv(fn)
    if (listed && listed.length > 0) radioItems.value = listed
    radioLoading.value = false
    return listed
  }
  const radioTop = () => radioListing((b) => b.radioTop())
  const radioBack = () => radioListing((b) => b.radioBack())
  const radioOpen = (index: number) => radioListing((b) => b.radioOpen(index))

  async function radioSearch(text: string): Promise<RadioItem[] | undefined> {
    radioLoading.value = true
    const found = await viroziv((b) => b.radioSearch(text))
    if (found) radioResults.value = found
    radioLoading.value = false
    return found
  }

  async function radioAct(radioActName: RadioAct, index: number): Promise<boolean> {
    return (await act((b) => b.radioAct(radioActName, index))) === true
  }

  // --- favourites (a Helix keeps them; the heart on the player toggles one)
  const favouriteBusy = ref(false)

  function favouriteChanged(was: boolean): Promise<void> {
    return new Promise((resolve) => {
      let stop = () => {}
      const timer = setTimeout(() => {
        stop()
        resolve()
      }, FAVOURITE_WAIT_MS)
      stop = watch(stationIsFavourite, (now) => {
        if (now === was) return
        clearTimeout(timer)
        stop()
        resolve()
      })
    })
  }

  async function radioToggleFavourite(): Promise<void> {
    const station = status.value?.station
    if (!station || !bridge || favouriteBusy.value) return
    favouriteBusy.value = true
    const was = stationIsFavourite.value
    let ok: true | undefined
    if (was) {
      say(`Removing ${station} from favourites…`, 'info')
      const place = (status.value?.favourites ?? []).findIndex((f) => f.name === station)
      ok = await act((b) => b.radioAct('deleteFavourite', place))
      if (ok) say(`${station} removed from favourites.`, 'info')
    } else {
      say(`Adding ${station} to favourites…`, 'info')
      const named = (list: RadioItem[] | null) =>
        (list ?? []).findIndex((item) => item.kind === 'station' && item.name === station)
      let chosen: [RadioAct, number] | null = null
      if (named(radioItems.value) >= 0) chosen = ['addBrowsed', named(radioItems.value)]
      else if (named(radioResults.value) >= 0) chosen = ['addResult', named(radioResults.value)]
      else {
        await radioSearch(station)
        if (named(radioResults.value) >= 0) chosen = ['addResult', named(radioResults.value)]
      }
      if (!chosen) {
        say(`Couldn't find ${station} in the station directory to add it. Try adding it from Browse or Search.`)
      } else {
        const [how, place] = chosen
        ok = await act((b) => b.radioAct(how, place))
        if (ok) say(`${station} added to favourites.`, 'info')
      }
    }
    if (ok) await favouriteChanged(was)
    favouriteBusy.value = false
  }

  // --- pictures
  const covers = makeCovers(() => bridge)

  function webImage(url: string): Promise<string | null> {
    if (!bridge) return Promise.resolve(null)
    return bridge.webImage(url).catch(() => null)
  }

  const artUrl = ref<string | null>(null)
  const artTint = ref<string | null>(null)
  // Only pictures made here from the unit's cover are released here; web
  // pictures belong to the bridge's cache and may be on show elsewhere.
  let artOwned = false
  let artLoads = 0
  const pictureKey = computed(() => {
    const s = status.value
    if (s?.artWeb) return s.artWeb
    if (s?.artPath) return `${s.artPath}|${s.album || s.track || ''}`
    return null
  })

  async function loadPicture(): Promise<void> {
    const load = ++artLoads
    const s = status.value
    let url: string | null = null
    let owned = false
    if (s?.artWeb) {
      url = await webImage(s.artWeb)
    } else if (s?.artPath) {
      const artPath = s.artPath
      const picture = await viroziv((b) => b.art(artPath))
      if (picture) {
        url = pictureUrl(picture)
        owned = true
      }
    }
    if (load !== artLoads) {
      if (owned && url) releaseUrl(url)
      return
    }
    const previous = artOwned ? artUrl.value : null
    artUrl.value = url
    artOwned = owned
    // A cover fading out keeps its source a little longer.
    if (previous) setTimeout(() => releaseUrl(previous), PICTURE_RELEASE_MS)
    const colour = url ? await tint(url) : null
    if (load === artLoads) artTint.value = colour
  }

  // --- downloads
  const saving = shallowRef<Progress | null>(null)
  const { saveFile, saveFolder } = makeSaving({ viroziv, say, saving })

  // --- the rest of the commands
  async function connect(address: string): Promise<string | null> {
    if (!bridge) return 'The app is still starting.'
    try {
      await bridge.connect(address)
      return null
    } catch (error) {
      return messageOf(error) ?? 'Could not connect.'
    }
  }

  async function setSetting(key: string, value: number): Promise<Setting[] | undefined> {
    const written = await viroziv((b) => b.setSetting(key, value))
    if (written) settings.value = written
    return written
  }

  async function clearHistory(): Promise<void> {
    await act((b) => b.clearHistory())
    history.value = []
  }

  async function quietly<T>(fn: (b: Bridge) => Promise<T>, otherwise: T): Promise<T> {
    if (!bridge) return otherwise
    try {
      return await fn(bridge)
    } catch {
      return otherwise
    }
  }
  const logTail = () => quietly((b) => b.logTail(), [] as string[])
  const hello = () => quietly((b) => b.hello(), null)
  const unitInfo = () =>
    isHelix.value ? Promise.resolve(null) : quietly<UnitInfo | null>((b) => b.unitInfo(), null)

  // The unit's own log grows across calls, for one unit at a time.
  let unitLogHost: string | null = null
  let unitLogLines: string[] = []
  async function unitLog(): Promise<string[]> {
    if (!bridge || isHelix.value) return []
    const host = snapshot.value.device?.host ?? null
    if (host !== unitLogHost) {
      unitLogHost = host
      unitLogLines = []
    }
    const lines = await quietly((b) => b.unitLog(), [] as string[])
    if (host !== unitLogHost) return [...unitLogLines]
    unitLogLines = [...unitLogLines, ...lines].slice(-UNIT_LOG_KEPT)
    return [...unitLogLines]
  }

  async function setKeepInTray(keep: boolean): Promise<true | undefined> {
    const ok = await act((b) => b.setKeepInTray(keep))
    if (ok) prefs.keepInTray = keep
    return ok
  }

  async function setMediaKeys(enabled: boolean): Promise<true | undefined> {
    const ok = await act((b) => b.setMediaKeys(enabled))
    prefs.mediaKeys = enabled && ok === true
    return ok
  }

  // --- start
  function watchUnit(): void {
    watch(
      online,
      (now, before) => {
        if (now && !before && isHelix.value) void loadSettings()
      },
      { immediate: true },
    )
    watch(() => online.value && isHelix.value && status.value?.cdReady === true, () => void loadTracks(), {
      immediate: true,
    })
    watch(
      [online, () => status.value?.sdMounted === true],
      ([, mounted]) => {
        if (!mounted) path.value = CARD_ROOT
        void refreshFiles()
      },
      { immediate: true },
    )
    watch(path, () => void refreshFiles())
    watch(
      [() => status.value?.playing, () => status.value?.track],
      () => {
        setTimeout(() => void loadHistory(), HISTORY_DELAY_MS)
      },
      { immediate: true },
    )
    if (!prefs.keepInTray) void act((b) => b.setKeepInTray(false))
    if (prefs.mediaKeys) {
      void act((b) => b.setMediaKeys(true)).then((ok) => {
        if (!ok) prefs.mediaKeys = false
      })
    }
    watch(
      () => status.value?.artWeb ?? null,
      (art) => {
        if (radioStarting.value === null || startResumes || !art || art === startArt) return
        clearTimeout(startEnd)
        startEnd = setTimeout(endStarting, STATION_PICTURE_MS)
      },
    )
    watch(onRadio, (now) => {
      if (!now) endStarting()
    })
    watch(pictureKey, () => void loadPicture(), { immediate: true })
  }

  async function begin(): Promise<void> {
    bridge = await bridgeLoader()
    if (!bridge) return
    bridge.subscribe((next) => {
      snapshot.value = next
    })
    try {
      // Replaces whatever event came in meanwhile: the reply is the core's state now.
      snapshot.value = await bridge.snapshot()
    } catch {
      // The next published snapshot brings the state; nothing to retry.
    }
    watchUnit()
  }

  // A second call does nothing, also while the first is still under way.
  function start(): Promise<void> {
    starting ??= begin()
    return starting
  }

  return reactive({
    snapshot,
    status,
    online,
    isHelix,
    unitName,
    notice,
    noticeTone,
    tracks,
    path,
    files,
    filesLoading,
    settings,
    artUrl,
    artTint,
    volume,
    history,
    prefs,
    onRadio,
    radioStarting,
    stationIsFavourite,
    favouriteBusy,
    radioItems,
    radioResults,
    radioLoading,
    saving,
    start,
    say,
    dismissNotice,
    viroziv,
    quietly,
    press,
    setVolume,
    playTrack: (index: number) => act((b) => b.playTrack(index)),
    playFile: (file: string) => act((b) => b.playFile(file)),
    pickZone: (zone: string) => act((b) => b.pickZone(zone)),
    setSnippet: (seconds: number) => act((b) => b.setSnippet(seconds)),
    setShuffle: (on: boolean) => act((b) => b.setShuffle(on)),
    seek: (fraction: number) => act((b) => b.seek(fraction)),
    rescan: () => act((b) => b.rescan()),
    connect,
    setSetting,
    refreshFiles,
    folderCover: covers.folderCover,
    albumCover: covers.albumCover,
    webImage,
    saveFile,
    saveFolder,
    radioTop,
    radioBack,
    radioOpen,
    radioPlayListed,
    radioSearch,
    radioAct,
    radioPlay,
    radioToggleFavourite,
    clearHistory,
    logTail,
    hello,
    unitInfo,
    unitLog,
    setKeepInTray,
    setMediaKeys,
  })
}

export type Helix = ReturnType<typeof createHelix>

const helix = createHelix()

// Every component shares the one store.
export function useHelix(): Helix {
  return helix
}

// The component page: ?scene=NAME picks what to mount; window.__kit lets a
// test change what the scene shows.
import '@fontsource-variable/figtree'
import '@fontsource-variable/geist-mono'
import './kit.css'
import { createApp, reactive } from 'vue'
import { useHelix } from '../../../src/store/helix'
import Scenes from './Scenes.vue'
import type { UpdateChecker } from '../../../src/components/settings/updates'

const query = new URLSearchParams(location.search)
const state = reactive({
  scene: query.get('scene') ?? 'folders',
  from: Number(query.get('from') ?? 0),
  count: Number(query.get('count') ?? 300),
  src: query.get('src') as string | null,
  ids: null as number[] | null,
  errors: 0,
  found: [] as Array<string | null>,
  // The player scene's full-window visualiser: closed, opened on purpose, or by the idle timer.
  stage: (query.get('stage') ?? null) as 'open' | 'idle' | null,
  closes: 0,
  // Settings: a stand-in update checker a test fills in, and whether a rip runs.
  updates: null as UpdateChecker | null,
  ripping: false,
  // The library column's filter text, for the panes that take it.
  filter: query.get('filter') ?? '',
})
const helix = useHelix()
Object.assign(window, { __kit: { state, helix } })
// Scenes mount once the store has its bridge, as screens do once a unit is connected.
void helix.start().then(() => createApp(Scenes, { state }).mount('#app'))

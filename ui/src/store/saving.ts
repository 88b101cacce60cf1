import type { Ref } from 'vue'
import { isCoverFile, joinPath, stripExtension } from '../lib/listing'
import type { Bridge } from './bridge'

export interface Progress {
  done: number
  total: number
  name: string
}

interface Needs {
  viroziv: <T>(fn: (bridge: Bridge) => Promise<T>) => Promise<T | undefined>
  say: (text: string, tone?: 'error' | 'info') => void
  saving: Ref<Progress | null>
}

interface Job {
  path: string
  dest: string
  name: string
}

// Downloads from the SD card to places the user picked, one file at a time.
export function makeSaving({ viroziv, say, saving }: Needs) {
  // Stops at the first failure, whose notice stays; gives the number saved.
  async function run(jobs: Job[]): Promise<number> {
    let saved = 0
    for (const job of jobs) {
      saving.value = { done: saved, total: jobs.length, name: job.name }
      const ok = await viroziv((b) => b.download(job.path, job.dest).then(() => true))
      if (!ok) break
      saved++
    }
    saving.value = null
    return saved
  }

  async function saveFile(path: string, name: string): Promise<void> {
    const dest = await viroziv((b) => b.chooseFile(name))
    if (!dest) return
    if ((await run([{ path, dest, name }])) === 1) say(`Saved ${stripExtension(name)}.`, 'info')
  }

  async function saveFolder(path: string, name: string): Promise<void> {
    const entries = await viroziv((b) => b.files(path))
    // A listing that failed has shown why; it is no empty folder.
    if (!entries) return
    const files = entries.filter((e) => e.kind === 'file' && !isCoverFile(e))
    if (files.length === 0) {
      say('That folder has nothing to save.', 'info')
      return
    }
    const folder = await viroziv((b) => b.chooseFolder())
    if (!folder) return
    const into = joinPath(folder, name)
    const jobs = files.map((f) => ({ path: joinPath(path, f.name), dest: joinPath(into, f.name), name: f.name }))
    const saved = await run(jobs)
    if (saved === jobs.length) say(`Saved ${name} (${saved} ${saved === 1 ? 'file' : 'files'}).`, 'info')
    else if (saved > 0) say(`Saved ${saved} of ${jobs.length} from ${name}.`, 'info')
  }

  return { saveFile, saveFolder }
}

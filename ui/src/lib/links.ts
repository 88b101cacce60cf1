import { loadShell } from '../shell'
import { publicConfig } from './config'

// Outside pages open only in the user's browser, through the shell, and only
// those on the shell's list: the page names a link, never an address.
export async function openLink(name: string): Promise<void> {
  const url = publicConfig().links[name]
  if (!url) throw new Error(`no link named ${name}`)
  const opener = await loadShell('opener')
  await opener.openUrl(url)
}

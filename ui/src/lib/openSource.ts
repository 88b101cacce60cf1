// The open-source list the build writes beside the page's assets.

export type Origin = 'core' | 'page'

export interface Package {
  name: string
  version: string
  licence: string
  from: Origin
  text: string | null
}

export function readOpenSource(data: unknown): Package[] | null {
  if (!data || typeof data !== 'object') return null
  const { packages, texts } = data as Record<string, unknown>
  if (!Array.isArray(packages) || !Array.isArray(texts)) return null
  const out: Package[] = []
  for (const p of packages) {
    if (!p || typeof p !== 'object') continue
    const { name, version, licence, from, text } = p as Record<string, unknown>
    if (typeof name !== 'string' || typeof version !== 'string') continue
    if (from !== 'core' && from !== 'page') continue
    const body = typeof text === 'number' ? texts[text] : undefined
    out.push({
      name,
      version,
      licence: typeof licence === 'string' && licence ? licence : 'Unknown',
      from,
      text: typeof body === 'string' && body !== '' ? body : null,
    })
  }
  return out
}

export async function fetchOpenSource(): Promise<Package[] | null> {
  try {
    const reply = await fetch('/assets/open-source.json')
    if (!reply.ok) return null
    return readOpenSource(await reply.json())
  } catch {
    return null
  }
}

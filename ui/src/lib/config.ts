// The page's public configuration, written into the entry page at build time.
export interface PublicConfig {
  appVersion: string
  // The outside links that the shell's open_url allows, by name.
  links: Record<string, string>
}

let read: PublicConfig | null = null

export function publicConfig(): PublicConfig {
  if (read) return read
  let parsed: Partial<PublicConfig> = {}
  try {
    const meta = typeof document === 'undefined' ? null : document.querySelector('meta[name="dorvane:config"]')
    parsed = JSON.parse(meta?.getAttribute('content') ?? '{}') as Partial<PublicConfig>
  } catch {
    // A page without its configuration (a test page) runs with none.
  }
  read = { appVersion: parsed.appVersion ?? '', links: parsed.links ?? {} }
  return read
}

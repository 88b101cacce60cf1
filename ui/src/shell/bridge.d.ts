// What the desktop shell injects into the page before any page script runs.
export interface ShellBridge {
  // Resolves with the command's JSON reply (an ArrayBuffer for picture
  // commands); rejects with {code, message} or with bare text.
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>
  listen(event: string, handler: (payload: unknown) => void): unknown
}

declare global {
  interface Window {
    __dorvane?: ShellBridge
  }
}

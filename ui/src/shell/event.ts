export function listen<T>(event: string, handler: (payload: T) => void): void {
  window.__dorvane?.listen(event, handler as (payload: unknown) => void)
}

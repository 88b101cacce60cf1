export interface ListedPackage {
  name: string
  version: string
  licence: string
  from: 'core' | 'page'
  body: string
}
export function pagePackages(root?: string): ListedPackage[]
export function corePackages(manifest?: string, docs?: string): ListedPackage[]
export function openSourceList(packages: ListedPackage[]): { packages: Array<Omit<ListedPackage, 'body'> & { text?: number }>; texts: string[] }
export function openSourceJson(): string

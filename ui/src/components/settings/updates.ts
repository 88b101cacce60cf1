// What the Settings panel needs of the page's update checker.
export interface UpdateOffer {
  version: string
  notes?: string | null
}

export interface UpdateChecker {
  readonly enabled: boolean
  readonly stage: string
  readonly available: UpdateOffer | null
  readonly problem: string | null
  readonly stalledNote: string | null
  check(silent?: boolean): Promise<void>
  install(): Promise<void>
}

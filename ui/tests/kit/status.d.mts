import type { RadioItem, Snapshot, Status } from '../../src/store/types'

export declare const UNIT: { host: string; port: number }
export declare function helixStatus(over?: Partial<Status>): Status
export declare function bSeriesStatus(over?: Partial<Status>): Status
export declare function radioItem(name: string, over?: Partial<RadioItem>): RadioItem
export declare function snapshot(over?: Partial<Snapshot>): Snapshot
export declare function connected(status?: Status, over?: Partial<Snapshot>): Snapshot
export declare function pngBytes(rgb?: [number, number, number]): Uint8Array

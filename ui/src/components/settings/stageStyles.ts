// The full-window visualiser's styles, by id and name, in their order.
export interface StageStyle {
  id: string
  name: string
}

export const STAGE_STYLES: StageStyle[] = [
  'bloom',
  'spectrum',
  'ribbons',
  'starfield',
  'kaleidoscope',
  'aurora',
  'spiral',
  'orbit',
  'lights',
  'tunnel',
  'scope',
  'ripples',
  'flower',
  'sunburst',
  'constellation',
].map((id) => ({ id, name: id[0].toUpperCase() + id.slice(1) }))

// Sizes the player's column: the square cover takes the height that the rows
// under it leave free, between 160 px and the column's inner width.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'

export const MIN_COL = 160

export function columnSize(innerWidth: number, innerHeight: number, rowsNeed: number): number {
  return Math.round(Math.min(innerWidth, Math.max(MIN_COL, innerHeight - rowsNeed)))
}

export function useColumnSize(column: Ref<HTMLElement | null>): void {
  let resize: ResizeObserver | null = null
  let mutate: MutationObserver | null = null
  let last = ''

  function measure(): void {
    const el = column.value
    if (!el) return
    const css = getComputedStyle(el)
    const top = parseFloat(css.paddingTop) || 0
    const bottom = parseFloat(css.paddingBottom) || 0
    const side = (parseFloat(css.paddingLeft) || 0) + (parseFloat(css.paddingRight) || 0)
    const children = [...el.children] as HTMLElement[]
    let need = top + bottom
    if (children.length > 1) {
      need += children.at(-1)!.getBoundingClientRect().bottom - children[0]!.getBoundingClientRect().bottom
    }
    const size = `${columnSize(el.clientWidth - side, el.clientHeight, need)}px`
    if (size === last) return
    last = size
    el.style.setProperty('--col', size)
  }

  function observeChildren(): void {
    const el = column.value
    if (!el || !resize) return
    resize.disconnect()
    resize.observe(el)
    for (const child of el.children) resize.observe(child)
  }

  onMounted(() => {
    resize = new ResizeObserver(measure)
    mutate = new MutationObserver(() => {
      observeChildren()
      measure()
    })
    if (column.value) mutate.observe(column.value, { childList: true })
    observeChildren()
    measure()
  })
  onBeforeUnmount(() => {
    resize?.disconnect()
    mutate?.disconnect()
  })
}

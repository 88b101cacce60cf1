import { onScopeDispose, ref, watch, type Ref } from 'vue'

const GAP = 6
const EDGE = 8

// Where a pop-up that lives in the overlay layer sits: under its trigger,
// right edges aligned, kept inside the window.
// A trigger that the layout hides (a narrow window) closes its pop-up.
export function useAnchor(trigger: Ref<HTMLElement | null>, open: Ref<boolean>, close: () => void) {
  const style = ref<Record<string, string>>({})
  const place = () => {
    if (!open.value) return
    const box = trigger.value?.getBoundingClientRect()
    if (!box) return
    if (box.width === 0 && box.height === 0) return close()
    style.value = {
      top: `${Math.round(box.bottom + GAP)}px`,
      right: `${Math.max(EDGE, Math.round(window.innerWidth - box.right))}px`,
    }
  }
  watch(open, place)
  window.addEventListener('resize', place)
  onScopeDispose(() => window.removeEventListener('resize', place))
  return style
}

// A pointer press outside both the trigger and the pop-up closes it.
export function useOutside(elements: Array<Ref<HTMLElement | null>>, open: Ref<boolean>, close: () => void) {
  const onDown = (event: PointerEvent) => {
    if (!open.value) return
    const target = event.target as Node | null
    if (elements.some((el) => el.value && target && el.value.contains(target))) return
    close()
  }
  window.addEventListener('pointerdown', onDown, true)
  onScopeDispose(() => window.removeEventListener('pointerdown', onDown, true))
}

// A button clicked with a pointer gives up the focus, so focus rings show only
// for keyboard use. A click made with the keyboard has a click count of 0.
export function keepFocusForKeyboard(doc: Document): void {
  doc.addEventListener('click', (event) => {
    if (event.detail === 0) return
    const target = event.target
    if (!(target instanceof Element)) return
    const button = target.closest('button')
    if (button && button === doc.activeElement) button.blur()
  })
}

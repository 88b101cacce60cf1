// The small Markdown subset of release notes, read into blocks of spans that
// the page draws as elements: notes come from an outside feed, so no text of
// theirs is ever taken as markup.

export interface Span {
  text: string
  bold: boolean
  italic: boolean
  code: boolean
}

export type Block =
  | { kind: 'paragraph'; spans: Span[] }
  | { kind: 'heading'; spans: Span[] }
  | { kind: 'list'; items: Span[][] }

const HEADING = /^ *#{1,6} +(.*?)[ #]*$/
const LIST_ITEM = /^ *(?:[-*+]|\d+[.)]) +(.*)$/

export function blocksOf(notes: string): Block[] {
  const lines = notes.replace(/\r\n?/g, '\n').split('\n')
  const blocks: Block[] = []
  let paragraph: string[] | null = null
  let list: string[] | null = null
  const close = () => {
    if (paragraph) blocks.push({ kind: 'paragraph', spans: spansOf(paragraph.join(' ')) })
    if (list) blocks.push({ kind: 'list', items: list.map((item) => spansOf(item)) })
    paragraph = null
    list = null
  }
  for (const line of lines) {
    if (line.trim() === '') {
      close()
      continue
    }
    const heading = HEADING.exec(line)
    if (heading) {
      close()
      blocks.push({ kind: 'heading', spans: spansOf(heading[1].trim()) })
      continue
    }
    const item = LIST_ITEM.exec(line)
    if (item) {
      if (paragraph) {
        blocks.push({ kind: 'paragraph', spans: spansOf(paragraph.join(' ')) })
        paragraph = null
      }
      ;(list ??= []).push(item[1].trim())
      continue
    }
    if (list) list[list.length - 1] = `${list[list.length - 1]} ${line.trim()}`.trim()
    else (paragraph ??= []).push(line.trim())
  }
  close()
  return blocks
}

// Bold, italic, code and a link's label, the first match from the left each time.
const SPAN = /(\*\*|__)([\s\S]+?)\1|\*([^*\s][^*]*?)\*|`([^`]+)`|\[([^\]]*)\]\([^)]*\)/

export function spansOf(text: string, bold = false, italic = false): Span[] {
  const out: Span[] = []
  let rest = text
  const plain = (t: string) => {
    if (t) out.push({ text: t, bold, italic, code: false })
  }
  while (rest) {
    const m = SPAN.exec(rest)
    if (!m) break
    plain(rest.slice(0, m.index))
    if (m[2] !== undefined) out.push(...spansOf(m[2], true, italic))
    else if (m[3] !== undefined) out.push(...spansOf(m[3], bold, true))
    else if (m[4] !== undefined) out.push({ text: m[4], bold, italic, code: true })
    else out.push(...spansOf(m[5], bold, italic))
    rest = rest.slice(m.index + m[0].length)
  }
  plain(rest)
  return out
}

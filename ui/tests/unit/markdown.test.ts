import { describe, expect, it } from 'vitest'
import { blocksOf, spansOf, type Span } from '../../src/lib/markdown'

const s = (text: string, marks: Partial<Span> = {}): Span => ({ text, bold: false, italic: false, code: false, ...marks })

describe('release-note blocks', () => {
  it.each([
    ['a line of spaces splits paragraphs', 'One\n  \nTwo', [{ kind: 'paragraph', spans: [s('One')] }, { kind: 'paragraph', spans: [s('Two')] }]],
    ['lines of a paragraph join with a space', ' One \r\ntwo\rthree', [{ kind: 'paragraph', spans: [s('One two three')] }]],
    ['a heading drops its closing hashes', '## Fixes ##  \nText', [{ kind: 'heading', spans: [s('Fixes')] }, { kind: 'paragraph', spans: [s('Text')] }]],
    ['seven hashes are no heading', '####### x', [{ kind: 'paragraph', spans: [s('####### x')] }]],
    [
      'a line after an item continues it; a paragraph line closes before a list',
      'Intro\n- one\n  more\n* two\n3) three',
      [
        { kind: 'paragraph', spans: [s('Intro')] },
        { kind: 'list', items: [[s('one more')], [s('two')], [s('three')]] },
      ],
    ],
    ['a heading closes an open list', '- a\n# H', [{ kind: 'list', items: [[s('a')]] }, { kind: 'heading', spans: [s('H')] }]],
    ['nothing gives no blocks', '  \n\n', []],
  ])('%s', (_, notes, blocks) => {
    expect(blocksOf(notes)).toEqual(blocks)
  })
})

describe('release-note spans', () => {
  it.each([
    ['double asterisks make bold', 'a **big** b', [s('a '), s('big', { bold: true }), s(' b')]],
    ['underscores make bold', '__x__', [s('x', { bold: true })]],
    ['an asterisk then a space stays', 'a * b * c', [s('a * b * c')]],
    ['one asterisk makes italic', '*it*', [s('it', { italic: true })]],
    ['a code span keeps asterisks', 'run `a **b** c`', [s('run '), s('a **b** c', { code: true })]],
    ['a link shows its label only', 'see [the **site**](https://x.test/)', [s('see '), s('the '), s('site', { bold: true })]],
    ['marks combine when nested', '**a *b* c**', [s('a ', { bold: true }), s('b', { bold: true, italic: true }), s(' c', { bold: true })]],
    ['markup-like text stays text', '<script>x</script>', [s('<script>x</script>')]],
  ])('%s', (_, text, spans) => {
    expect(spansOf(text)).toEqual(spans)
  })
})

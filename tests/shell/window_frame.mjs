// The window's frame as the desktop sees it, from outside (xwininfo, xprop,
// xdotool) and from the page: the page reaches the window's top under the
// window buttons, keeps their room free, and its header moves, maximises and
// restores the window as a title bar does, and its frame resizes it; on a
// small screen the whole window fits and the fit's line gives the page's
// real size.
//   node window_frame.mjs DRIVER_PORT PROGRAM title|fit|shots SHOT_PREFIX
// title: the buttons' layout is "minimize:maximize" (one at each end); fit:
// FIT_SCREEN (WxH) and FIT_LOG (the program's log file); shots: screenshots
// at 980 and 768 px, light and dark, and of the visualiser.
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import { drive, sleep } from './drive.mjs'

const [, , port, program, mode, shots] = process.argv
const run = (cmd, ...args) => execFileSync(cmd, args).toString()

const failures = await drive({ port, program }, async ({ page, until, expect }) => {
  const window = run('xdotool', 'search', '--onlyvisible', '--name', '^Dorvane$').trim().split('\n')[0]
  // The whole window, a window manager's frame included.
  const outside = () => {
    const text = run('xwininfo', '-frame', '-id', window)
    const n = (key) => Number(text.match(new RegExp(`${key}:\\s+(-?\\d+)`))[1])
    return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), width: n('Width'), height: n('Height') }
  }
  const maximized = () => /MAXIMIZED_VERT.*MAXIMIZED_HORZ|MAXIMIZED_HORZ.*MAXIMIZED_VERT/.test(run('xprop', '-id', window, '_NET_WM_STATE'))
  const inner = () => page('return [innerWidth, innerHeight]')
  const settled = async () => {
    await until('the player, after the opening', `return !!document.querySelector('[role="tablist"]') && !document.querySelector('.opening')`, 600)
    await sleep(500)
  }
  // The frame GTK draws round the page, the same on every side: no strip
  // above the page.
  const frame = async () => {
    const o = outside(), [w, h] = await inner()
    return { sides: (o.width - w) / 2, topAndBottom: (o.height - h) / 2 }
  }
  const shot = (name) => execFileSync('/usr/bin/import', ['-window', 'root', `${shots}-${name}.png`])

  await settled()
  if (mode === 'title') {
    const f = await frame()
    expect('the page fills the window inside a thin frame, with no title strip above it',
           [f.sides === f.topAndBottom, f.sides >= 0 && f.sides <= 8], [true, true])
    const header = await page(`
        const h = document.querySelector('header'), css = getComputedStyle(h)
        const root = getComputedStyle(document.documentElement)
        const px = (v) => Math.round(parseFloat(v))
        return { top: h.getBoundingClientRect().top, start: px(root.getPropertyValue('--shell-inset-start')),
                 end: px(root.getPropertyValue('--shell-inset-end')), left: px(css.paddingLeft), right: px(css.paddingRight) }`)
    expect('the header is at the window\'s top and keeps the buttons\' room free at both ends',
           [header.top, header.start > 20, header.end > 40, header.left === header.start, header.right === header.end],
           [0, true, true, true, true])
    shot('title')

    // The rightmost button of "minimize:maximize" is the maximise button.
    const origin = () => { const o = outside(); return { x: o.x + f.sides, y: o.y + f.sides } }
    const at = (x, y) => run('xdotool', 'mousemove', String(x), String(y))
    const maxButton = () => { const o = outside(); return [o.x + o.width - f.sides - 18, o.y + f.sides + 24] }
    at(...maxButton()); await sleep(300); run('xdotool', 'click', '1')
    for (let i = 0; i < 50 && !maximized(); i++) await sleep(100)
    const wasMax = maximized()
    at(...maxButton()); await sleep(300); run('xdotool', 'click', '1')
    for (let i = 0; i < 50 && maximized(); i++) await sleep(100)
    expect('the window button at the right end maximises and restores', [wasMax, maximized()], [true, false])
    await sleep(500)

    // Empty space in the header, just after the wordmark.
    const spot = await page(`
        const r = document.querySelector('header .wordmark').getBoundingClientRect()
        const x = Math.round(r.right + 40), y = 24
        return { x, y, free: document.elementFromPoint(x, y) === document.querySelector('header') }`)
    expect('the header has empty space after the wordmark', spot.free, true)
    const before = outside(), o = origin()
    at(o.x + spot.x, o.y + spot.y); await sleep(300)
    run('xdotool', 'mousedown', '1'); await sleep(300)
    for (let i = 1; i <= 10; i++) { at(o.x + spot.x + i * 10, o.y + spot.y + i * 5); await sleep(50) }
    await sleep(300); run('xdotool', 'mouseup', '1')
    let after = outside()
    for (let i = 0; i < 30 && after.x === before.x; i++) { await sleep(100); after = outside() }
    // Clear of the screen's edges, which openbox's edge resistance holds a
    // window against.
    expect('a drag in the header moves the window with the pointer',
           [after.x - before.x, after.y - before.y, after.width, after.height], [100, 50, before.width, before.height])

    const o2 = origin()
    at(o2.x + spot.x, o2.y + spot.y); await sleep(300)
    run('xdotool', 'click', '--repeat', '2', '--delay', '120', '1')
    for (let i = 0; i < 50 && !maximized(); i++) await sleep(100)
    const doubled = maximized()
    await sleep(500)
    shot('maximised')
    const [mw, mh] = await inner()
    at(spot.x + 5, spot.y); await sleep(300)  // the maximised page starts at the screen's corner
    run('xdotool', 'click', '--repeat', '2', '--delay', '120', '1')
    for (let i = 0; i < 50 && maximized(); i++) await sleep(100)
    await sleep(500)
    const back = outside()
    expect('a double click in the header maximises, a second restores',
           [doubled, mw, mh, maximized(), back.width, back.height], [true, 1280, 900, false, after.width, after.height])
    await sleep(500)

    // GTK's frame keeps the window's resize edges: the bottom right corner,
    // drawn inwards, clear of the screen's edges.
    const small = outside()
    at(small.x + small.width - 2, small.y + small.height - 2); await sleep(300)
    run('xdotool', 'mousedown', '1'); await sleep(300)
    for (let i = 1; i <= 6; i++) { at(small.x + small.width - 2 - i * 10, small.y + small.height - 2 - i * 5); await sleep(50) }
    await sleep(300); run('xdotool', 'mouseup', '1')
    let grown = outside()
    for (let i = 0; i < 30 && grown.width === small.width; i++) { await sleep(100); grown = outside() }
    expect('the frame\'s corner resizes the window', [grown.width - small.width, grown.height - small.height], [-60, -30])
    await sleep(500)
  } else if (mode === 'fit') {
    const [sw, sh] = process.env.FIT_SCREEN.split('x').map(Number)
    let o = outside(), [w, h] = await inner()
    // The fit may come a moment after the window shows.
    for (let i = 0; i < 30 && (o.height > sh || o.width > sw); i++) { await sleep(100); o = outside(); [w, h] = await inner() }
    const line = (existsSync(process.env.FIT_LOG) ? readFileSync(process.env.FIT_LOG, 'utf8') : '')
      .match(/\[dorvane_lib::screen_fit\] \[info\] The window is bigger than the screen; fitting it to (\d+)×(\d+)$/m)
    const f = await frame()
    expect('the whole window fills the small screen\'s height, centred, with the page inside its frame',
           [o.x, o.y, o.height, o.width <= sw, f.sides === f.topAndBottom],
           [Math.floor((sw - o.width) / 2), 0, sh, true, true])
    expect('the fit\'s line gives the page\'s own size', line && [Number(line[1]), Number(line[2])], [w, h])
    shot('fit')
  } else {
    const resizeTo = async (width) => {
      const f = await frame(), o = outside()
      run('xdotool', 'windowsize', window, String(width + 2 * f.sides), String(o.height))
      await until(`the page at ${width} px`, `return innerWidth === ${width}`)
      await sleep(800)
    }
    const family = await page(`return document.querySelector('[title="Switch device"]') ? 'unit' : 'none'`)
    expect('connected', family, 'unit')
    shot('light-980')
    await resizeTo(768)
    shot('light-768')
    await page(`const p = JSON.parse(localStorage.getItem('helix-prefs') || '{}')
                localStorage.setItem('helix-prefs', JSON.stringify({ ...p, appearance: 'dark' })); location.reload(); return null`)
    await sleep(1000)
    await settled()
    shot('dark-768')
    await resizeTo(980)
    shot('dark-980')
    // The window buttons over the visualiser's black stage.
    await page(`document.querySelector('[aria-label="Visualiser"]').click(); return null`)
    await until('the visualiser', `return !!document.querySelector('[data-testid="stage-hints"]')`)
    await sleep(1500)
    shot('visualiser')
  }
})
process.exit(failures ? 1 : 0)

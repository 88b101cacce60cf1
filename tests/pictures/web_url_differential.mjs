// Holds the picture rules' URL reading against Node's WHATWG URL class on
// the inputs of fuzz/corpus/web_url and on many made-up ones (seeded, so a
// run is repeatable), and fails on any case where ours lets a URL through
// and Node reads another host or no URL: a connection would go to a host a
// browser would not dial. Where ours refuses what Node reads (names the
// IDNA2008 mapping refuses), or the two write one URL differently, it only
// counts.
// Usage: node web_url_differential.mjs READER CORPUS_DIR [SEED [COUNT]]
//   EXAMPLES=N  also print N cases of each kind of difference
import { spawnSync } from 'node:child_process'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'

const [reader, corpus, seedArg = '37', countArg = '20000'] = process.argv.slice(2)
if (!reader || !corpus) {
  console.error('usage: node web_url_differential.mjs READER CORPUS_DIR [SEED [COUNT]]')
  process.exit(2)
}
const COUNT = Number(countArg)

// mulberry32: small, seeded, the same on every machine.
let seed = Number(seedArg) >>> 0
function random() {
  seed = (seed + 0x6d2b79f5) >>> 0
  let t = seed
  t = Math.imul(t ^ (t >>> 15), t | 1)
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296
}
const below = (n) => Math.floor(random() * n)
const pick = (a) => a[below(a.length)]
const chance = (p) => random() < p

const anyCase = (s) => [...s].map((c) => (chance(0.5) ? c.toUpperCase() : c.toLowerCase())).join('')
const percent = (c) => [...Buffer.from(c)].map((b) => '%' + b.toString(16).padStart(2, '0')).join('')
const someEncoded = (s, p) => [...s].map((c) => (chance(p) ? (chance(0.5) ? percent(c) : percent(c).toUpperCase()) : c)).join('')

// IPv4 hosts: private and public addresses in every number form, with the
// ways a form stops being one (overflow, an empty part, a stray letter).
const V4 = [[127, 0, 0, 1], [10, 0, 0, 1], [192, 168, 1, 1], [169, 254, 169, 254], [0, 0, 0, 0], [8, 8, 8, 8],
  [203, 0, 114, 7], [100, 64, 0, 1], [255, 255, 255, 255], [172, 16, 0, 1], [224, 0, 0, 1], [93, 184, 216, 34]]
function number(n) {
  switch (below(6)) {
    case 0: return '0x' + n.toString(16)
    case 1: return '0X' + n.toString(16).toUpperCase()
    case 2: return '0' + n.toString(8)
    case 3: return '0'.repeat(1 + below(3)) + n.toString(chance(0.5) ? 8 : 10)
    case 4: return '0x' + '0'.repeat(below(12)) + n.toString(16)
    default: return String(n)
  }
}
function ipv4() {
  const a = pick(V4)
  const v = a[0] * 2 ** 24 + (a[1] << 16) + (a[2] << 8) + a[3]
  const parts = [[v], [a[0], v % 2 ** 24], [a[0], a[1], v % 65536], a, a][below(5)]
  const s = parts.map((p) => (chance(0.6) ? String(p) : number(p)))
  if (chance(0.08)) s[below(s.length)] = String(BigInt(parts[0]) + (1n << BigInt(pick([8, 16, 24, 32, 64]))))
  if (chance(0.05)) s[below(s.length)] = ''
  if (chance(0.05)) s.push(String(below(300)))
  if (chance(0.04)) s[below(s.length)] += pick(['g', 'x', '8', '9', 'e'])
  if (chance(0.04)) s.unshift(pick(['a', 'xn--', '0']))
  return s.join('.') + (chance(0.25) ? pick(['.', '..']) : '')
}
const IPV4_LETTERS = '0123456789012345678901234567890123456789xXabcdefABCDEFg......'
const ipv4Like = () => Array.from({ length: 1 + below(20) }, () => pick(IPV4_LETTERS)).join('')

// IPv6 hosts: the ranges that carry or hide an IPv4 address, written
// compressed, padded, in upper case, with an IPv4 tail, a zone or a bracket
// too few.
function ipv6() {
  const groups = Array.from({ length: 8 }, () =>
    chance(0.4) ? 0 : pick([1, 0xffff, 0x64, 0xff9b, 0x2002, 0x2001, 0xfe80, 0xfc00, 0x7f00, below(65536)]))
  let parts = groups.map((g) => {
    let s = g.toString(16)
    if (chance(0.1)) s = s.padStart(4, '0')
    if (chance(0.03)) s = '0' + s.padStart(4, '0')
    return chance(0.3) ? s.toUpperCase() : s
  })
  if (chance(0.3)) {
    const tail = [pick([127, 10, 192, below(256)]), below(256), below(256), below(256)].map(String)
    if (chance(0.05)) tail[below(4)] = '0' + tail[below(4)]
    if (chance(0.05)) tail.pop()
    parts = parts.slice(0, chance(0.9) ? 6 : below(8))
    parts.push(tail.join('.'))
  }
  let s = parts.join(':')
  if (chance(0.6)) {
    const i = below(parts.length)
    const j = i + below(parts.length - i + 1)
    s = parts.slice(0, i).join(':') + '::' + parts.slice(j).join(':')
  }
  if (chance(0.05)) s += pick(['%25eth0', '%1', '::', ':'])
  switch (below(12)) {
    case 0: return s
    case 1: return '[' + s
    case 2: return s + ']'
    case 3: return '[' + s.replace(/:/g, '%3a') + ']'
    case 4: return '[' + s + ']' + pick(['x', '.', '@x'])
    default: return '[' + s + ']'
  }
}

// Names: ASCII oddities, names that map (full-width, other scripts,
// deviation characters, ignored code points) and "xn--" labels good and bad.
const NAMES = ['pub.test', 'localhost', 'LOCALHOST', 'localhost.', 'a..b', 'a.b.', '.a', '.', 'x',
  'b\u00fccher.test', 'fa\u00df.de', '\u03c2.gr', 'xn--bcher-kva.test', 'xn--', 'xn--a', 'xn--a-', 'xn--ls8h.test',
  'xn--80aswg.test', 'xn--zca.de', 'xn--1ug.test', 'a_b.test', '-a.test', 'a-.test', 'ab--c.test',
  '\u0441\u0430\u0439\u0442.test', '\u212atest.com', '\u017f.com', '\ufb00.com', '\u217c.com', '\u0130.com',
  'a\u00ad.com', 'a\u200db.com', 'a\u200cb.com', 'a\u0301.com', '\u00e9.com', '\ud83d\udca9.test', '\u0660\u0661.com',
  '\u2488\u2489\u248a4', '\u2474.com', 'a*b.com', 'a!b', "a'b", 'a(b)', 'a;b', 'a"b', 'a`b', 'a<b', 'a^b', 'a|b',
  'a%b', 'a b', 'a\u3000.com', 'a\u0000b', 'a\u007fb', '1.com', 'com.1', '0x', 'a.0x7f', 'a.1.', 'a.09',
  '1.2.3.4\u00ad', '\u200b127.0.0.1', '127.0.0.1\ufeff', '1.2.3.\u034f4']
// RFC 3492 encoding, so "xn--" labels can be made from any code points
// (labels that decode to what no mapping gives are where readers differ).
function punycode(text) {
  const cps = [...text].map((c) => c.codePointAt(0))
  let out = cps.filter((c) => c < 0x80).map((c) => String.fromCharCode(c)).join('')
  const basic = out.length
  if (basic) out += '-'
  const digit = (d) => String.fromCharCode(d + (d < 26 ? 97 : 22))
  let n = 128, delta = 0, bias = 72, done = basic
  while (done < cps.length) {
    const m = Math.min(...cps.filter((c) => c >= n))
    delta += (m - n) * (done + 1)
    n = m
    for (const c of cps) {
      if (c < n) ++delta
      if (c !== n) continue
      let q = delta
      for (let k = 36; ; k += 36) {
        const t = k <= bias ? 1 : k >= bias + 26 ? 26 : k - bias
        if (q < t) break
        out += digit(t + ((q - t) % (36 - t)))
        q = Math.floor((q - t) / (36 - t))
      }
      out += digit(q)
      let d = done === basic ? Math.floor(delta / 700) : delta >> 1
      d += Math.floor(d / (done + 1))
      let k = 0
      for (; d > 455; k += 36) d = Math.floor(d / 35)
      bias = k + Math.floor((36 * d) / (d + 38))
      delta = 0
      ++done
    }
    ++delta
    ++n
  }
  return 'xn--' + out
}
const BLOCKS = [[0xa0, 0x370], [0x2000, 0x2c00], [0x3000, 0x3400], [0xfe00, 0xfff0], [0x1f100, 0x1f700]]
const anyCodePoint = () => { const [a, b] = pick(BLOCKS); return String.fromCodePoint(a + below(b - a)) }
const aLabel = () => punycode(pick(['', 'a', '1']) + anyCodePoint() + (chance(0.3) ? anyCodePoint() : ''))
const DOTS = ['\u3002', '\uff0e', '\uff61', '%2e', '%2E', '\u2024', '\ufe52', '%E3%80%82']
function mapped(h) {
  return [...h].map((c) => {
    if (c === '.' && chance(0.4)) return pick(DOTS)
    if (!/[a-zA-Z0-9]/.test(c) || !chance(0.3)) return c
    if (/[1-9]/.test(c) && chance(0.15)) return String.fromCodePoint(0x2460 + Number(c) - 1)
    if (/[0-9]/.test(c) && chance(0.1)) return String.fromCodePoint(0x1d7ce + Number(c))
    return String.fromCodePoint(c.codePointAt(0) + 0xfee0)
  }).join('')
}
function host() {
  const kind = below(10)
  if (kind < 2) return ipv6()
  if (kind === 9 && chance(0.5)) return aLabel() + pick(['', '.test', '.1', '.'])
  let h = kind < 4 ? ipv4() : kind < 5 ? ipv4Like() : chance(0.2) ? anyCase(pick(NAMES)) : pick(NAMES)
  if (chance(0.2)) h = mapped(h)
  if (chance(0.15)) h = someEncoded(h, 0.3)
  if (chance(0.05)) h += pick(['%00', '%20', '%2f', '%5c', '%3a80', '%40', '%25', '%', '%g1'])
  return h
}

const USERINFO = ['', '', '', '', 'u@', 'u:p@', '@', ':@', 'u:p@a@', '[::1]@', '[::1]:8@', '%40@', 'a:b:c@', 'u p@',
  'u\u00fc@', '127.0.0.1@', 'evil.test@', '#@', '?@', ']@', 'u[x]@', 'a%@', '127.0.0.1:80@']
const PORTS = ['', '', '', '', ':', ':80', ':080', ':0', ':00000000080', ':65535', ':443', ':8080']
const BAD_PORTS = [':65536', ':99999999999999999999', ':8a', ': 80', ':+80', ':-1', ':0x50', ':\uff18\uff10', '::80',
  ':80@x']
const port = () => (chance(0.85) ? pick(PORTS) : pick(BAD_PORTS))
const PATHS = ['', '/', '/a.png', '/./a/../b', '/%2e%2E/', '\\a\\b', '/a b', '/\u00fc', '/..', '/a/..%2f', '?', '?q',
  '#f', '/a?b#c', "/a'b?a'b#a'b", '/{}|^`', '/%zz', '/a/.%2e/b', '/.//b', '//', '/@evil.test', '?@evil.test',
  '#@evil.test', '/\\evil.test', '\\@evil.test']
const AFTER_SCHEME = ['://', '://', '://', ':', ':/', ':\\\\', ':///', ':\\/', ':/\\', ':////', ':\\']
const SCHEMES = ['http', 'https', 'HTTP', 'hTtP', 'HTTPS', 'httpS']
const OTHER_SCHEMES = ['ftp', 'ws', 'file', 'javascript', 'h\ttp', 'ht\ntp', 'http ', 'http+x', 'https.']
const absolute = () => (chance(0.9) ? pick(SCHEMES) : pick(OTHER_SCHEMES)) + pick(AFTER_SCHEME) + pick(USERINFO) +
  host() + port() + pick(PATHS)

const BASES = ['http://u:p@pics.test:81/dir/page.png?q#f', 'https://203.0.114.7/a/b/c', 'http://pics.test',
  'http://[2001:db9::1]:8080/x/', 'https://xn--bcher-kva.test/a/b?c']
const RELATIVE = ['', 'a', '/a', '?x', '#x', '../..', '../../../x', 'http:x', 'https:x', 'HTTP:/x', 'http:\\\\x', '.',
  '..', './a', ';x', '/.//x', '//', '\\', '/\\', 'http:', 'http:?x', 'http:/', 'http://', '%2e%2e/x', '.%2e/', ' a ']
const SLASHES = ['//', '\\\\', '/\\', '\\/', 'http://', 'https://', 'http:', 'http:/', 'https:\\\\', '///', 'http:\\']
function relative() {
  switch (below(4)) {
    case 0: return pick(RELATIVE)
    case 1: return pick(SLASHES) + pick(USERINFO) + host() + port() + pick(PATHS)
    case 2: return pick(RELATIVE) + pick(PATHS)
    default: return absolute()
  }
}

const NOISE = ['\t', '\n', '\r', ' ', '\u0000', '\u001f', '\\', '/', '@', ':', '[', ']', '%', '.', '#', '?', '\u3002',
  '0', 'x', '%2e', '%00', '\u00ad', '\ufeff', '\u200b']
function mutated(s) {
  const cps = [...s]
  for (let n = 1 + below(3); n > 0; --n) {
    const at = below(cps.length + 1)
    const op = below(3)
    if (op === 0) cps.splice(at, 0, pick(NOISE))
    else if (op === 1) cps.splice(at, 1)
    else cps.splice(at, 0, cps[below(cps.length)] ?? '')
  }
  return cps.join('')
}

const escaped = (bytes) => [...bytes].map((b) =>
  b < 0x20 || b >= 0x7f || b === 0x5c ? '\\x' + b.toString(16).padStart(2, '0') : String.fromCharCode(b)).join('')

// Each case: the reader's line, and the input and base as Node gets them
// (bytes that are not UTF-8 read as U+FFFD, as a browser reads them).
const cases = []
const add = (input, base) => {
  const bytes = typeof input === 'string' ? Buffer.from(input) : input
  cases.push({
    line: base === undefined ? `A\t${escaped(bytes)}` : `R\t${escaped(Buffer.from(base))}\t${escaped(bytes)}`,
    input: bytes.toString('utf8'),
    base,
  })
}
for (const name of readdirSync(corpus).sort()) {
  const bytes = readFileSync(join(corpus, name))
  add(bytes)
  for (const base of BASES.slice(0, 2)) add(bytes, base)
}
for (let i = 0; i < COUNT; ++i) {
  if (chance(0.7)) {
    let s = absolute()
    if (chance(0.15)) s = mutated(s)
    if (chance(0.05)) s = pick([' ', '\u0000', '\u001f\t', '\n']) + s + pick(['', ' ', '\u0000', '\t\n'])
    add(s)
  } else {
    add(chance(0.15) ? mutated(relative()) : relative(), pick(BASES))
  }
}

const run = spawnSync(reader, [], { input: cases.map((c) => c.line).join('\n') + '\n', maxBuffer: 1 << 28 })
if (run.status !== 0) {
  console.error(`web_url_differential: ${reader} ended with ${run.status}: ${run.stderr}`)
  process.exit(1)
}
const ours = run.stdout.toString('utf8').split('\n').slice(0, -1)
if (ours.length !== cases.length) {
  console.error(`web_url_differential: ${ours.length} answers for ${cases.length} cases`)
  process.exit(1)
}

const counts = new Map()
const examples = new Map()
const count = (what, c, o, n) => {
  counts.set(what, (counts.get(what) ?? 0) + 1)
  if (!examples.has(what)) examples.set(what, [])
  examples.get(what).push(`${c.line}\n    ours ${o}\n    node ${n}`)
}
for (let i = 0; i < cases.length; ++i) {
  const c = cases[i]
  let node = null
  try {
    const url = c.base === undefined ? new URL(c.input) : new URL(c.input, new URL(c.base))
    if (url.protocol === 'http:' || url.protocol === 'https:') node = url
  } catch {}
  const [text, host, verdict] = ours[i] === 'none' ? [] : ours[i].split('\t')
  const seen = node ? `${node.href}\t${node.hostname}` : 'none'
  if (!text && !node) count('both none', c, ours[i], seen)
  else if (!text) count('ours none, Node reads a URL', c, ours[i], seen)
  else if (!node) count(verdict === 'allowed' ? 'FAULT: ours allows, Node reads no URL' : 'ours refuses, Node reads no URL', c, ours[i], seen)
  else if (host !== node.hostname) count(verdict === 'allowed' ? 'FAULT: ours allows another host than Node' : 'ours refuses another host', c, ours[i], seen)
  else if (text !== node.href) count('same host, written differently', c, ours[i], seen)
  else count('same', c, ours[i], seen)
}
console.log(`${cases.length} cases (seed ${seedArg}), Node ${process.version}:`)
for (const [what, n] of [...counts].sort()) console.log(`  ${String(n).padStart(6)} ${what}`)
const faults = [...examples].filter(([what]) => what.startsWith('FAULT'))
const shown = Number(process.env.EXAMPLES ?? 0)
for (const [what, list] of examples)
  if (what.startsWith('FAULT') || (shown && what !== 'same' && what !== 'both none'))
    console.log(`${what}:\n  ${list.slice(0, what.startsWith('FAULT') ? 20 : shown).join('\n  ')}`)
process.exit(faults.length ? 1 : 0)

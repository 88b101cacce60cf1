#!/usr/bin/env bash
# ctest-label: web
# The real program loads web pictures through web_image, driven through
# WebKitWebDriver, inside a fresh network namespace with only loopback
# (../shared/tools/isolated). There 203.0.114.7, an address outside every
# private and reserved range, is added to loopback, so the program's own
# address rules, unchanged, count the picture server on it as public, while
# a private server and a proxy on 127.0.0.1 count what reaches them.
# Usage: bash tests/pictures/web_image_program.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../shell/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane picture_server" --tools "WebKitWebDriver node ip"
PUBLIC=203.0.114.7

ip addr add "$PUBLIC/32" dev lo

"$build/picture_server" "$PUBLIC" 80 >"$scratch/pictures.log" 2>&1 &
pids+=($!)
within 300 grep -q '^listening' "$scratch/pictures.log" || fail "the picture server did not start: $(cat "$scratch/pictures.log")"
PRIVATE_PORT=$(sed -n 's/^listening private=\([0-9]*\) proxy=[0-9]*$/\1/p' "$scratch/pictures.log")
PROXY_PORT=$(sed -n 's/^listening private=[0-9]* proxy=\([0-9]*\)$/\1/p' "$scratch/pictures.log")
[ -n "$PRIVATE_PORT" ] && [ -n "$PROXY_PORT" ] || fail "the picture server did not start: $(cat "$scratch/pictures.log")"
export PUBLIC PRIVATE_PORT

# The driver hands its environment on to the program: a proxy for every
# address but loopback, which the driver's own channel to the program takes.
port=4444
start_driver $port http_proxy="http://127.0.0.1:$PROXY_PORT" https_proxy="http://127.0.0.1:$PROXY_PORT" \
  HTTPS_PROXY="http://127.0.0.1:$PROXY_PORT" ALL_PROXY="http://127.0.0.1:$PROXY_PORT" \
  all_proxy="http://127.0.0.1:$PROXY_PORT" no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost

cat >"$scratch/drive.mjs" <<'EOF'
// A minimal WebDriver client: one session for the program, scripts run in the page.
const [, , port, program] = process.argv
const { PUBLIC, PRIVATE_PORT } = process.env
const { connect } = await import(process.env.DRIVE_MODULE)
const { call, page, id } = await connect({ port, program })
// One web_image call as the page sees it: the bytes' length, a digest of
// them, how long it took, or the rejection.
const digest = '(bytes) => { let h = 2166136261; for (const b of bytes) h = Math.imul(h ^ b, 16777619) >>> 0; return h }'
const load = (url) => console.log(`#    web_image ${url}`) || page(`
  const digest = ${digest}
  const started = Date.now()
  try {
    const v = new Uint8Array(await window.__dorvane.invoke('web_image', { url: ${JSON.stringify(url)} }))
    return { bytes: v.length < 4096 ? [...v] : v.length, sum: digest(v), ms: Date.now() - started }
  } catch (e) { return { rejected: e, ms: Date.now() - started } }`)
const hash = eval(digest)
const direct = async (target) => {
  const v = new Uint8Array(await (await fetch(`http://${PUBLIC}${target}`)).arrayBuffer())
  return { bytes: v.length < 4096 ? [...v] : v.length, sum: hash(v) }
}

// The driver hands objects back with their keys in an order of its own, so
// values are compared with sorted keys.
const canonical = (v) =>
  Array.isArray(v) ? v.map(canonical)
  : v && typeof v === 'object' ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical(v[k])]))
  : v
let failures = 0
const expect = (what, actual, expected) => {
  const a = JSON.stringify(canonical(actual)), e = JSON.stringify(canonical(expected))
  if (a === e) console.log(`ok   ${what}`)
  else { failures++; console.log(`FAIL ${what}\n     got      ${a}\n     expected ${e}`) }
}
const refused = (message) => ({ rejected: { code: 'invalid', message } })
const without_time = ({ ms, ...rest }) => rest
const messages = []
const expect_refused = async (what, url, message) => {
  expect(what, without_time(await load(url)), refused(message))
  messages.push(message)
}

try {
  for (let i = 0; ; i++) {
    const ready = await page(`return document.readyState === 'complete' && !!window.__dorvane`)
    if (ready) break
    if (i > 300) throw new Error('the page did not come up')
    if (i % 20 === 0) console.log('#    waiting for the page')
    await new Promise((r) => setTimeout(r, 100))
  }
  const pub = (target) => `http://${PUBLIC}${target}`
  const priv = `http://127.0.0.1:${PRIVATE_PORT}/x`

  expect('a picture loads byte for byte', without_time(await load(pub('/a.png'))), await direct('/a.png'))
  await expect_refused('text/html is not a picture', pub('/page'), "That address isn't a picture.")
  await expect_refused('a 404 names its status', pub('/missing'), "The picture couldn't be loaded (HTTP 404).")
  const declared = await load(pub('/declared-too-big'))
  expect('a declared 8388609 bytes is too big', without_time(declared), refused('The picture is too big.'))
  messages.push('The picture is too big.')
  // The server sends no body for it: waiting for one would take the 15 s
  // time-out, which never ends early, so anything less did not wait.
  expect('... at once, without waiting for a body', declared.ms < 15000, true)
  expect('exactly 8388608 bytes load', without_time(await load(pub('/exact'))), await direct('/exact'))
  await expect_refused('a redirect to a private literal', pub('/to-private'), "The picture couldn't be loaded.")
  await expect_refused('a redirect to a name of loopback', pub('/to-name'), "The picture couldn't be loaded.")
  await expect_refused('a name that resolves to loopback', `http://localhost:${PRIVATE_PORT}/x`,
                       "The picture couldn't be loaded.")
  await expect_refused('a private literal', priv, "That isn't a web address Dorvane will load a picture from.")
  await expect_refused('a private address as one number', `http://2130706433:${PRIVATE_PORT}/x`,
                       "That isn't a web address Dorvane will load a picture from.")
  await expect_refused('an ftp address', `ftp://${PUBLIC}/a.png`,
                       "That isn't a web address Dorvane will load a picture from.")
  await expect_refused('text that is no URL', 'not a url',
                       "That isn't a web address Dorvane will load a picture from.")
  expect('4 redirects load', without_time(await load(pub('/redirect/4'))), await direct('/a.png'))
  await expect_refused('5 redirects fail', pub('/redirect/5'), "The picture couldn't be loaded.")
  expect('the private server and the proxy saw no connection',
         await (await fetch(pub('/_counts'))).text(), 'private=0 proxy=0')
} finally {
  await call('DELETE', `/session/${id}`).catch((e) => { failures++; console.log(`FAIL ending the session: ${e}`) })
}
const { writeFileSync } = await import('node:fs')
writeFileSync(process.env.EXPECTED_LOG, messages.map((m) => `A picture wasn't loaded: ${m}\n`).join(''))
process.exit(failures ? 1 : 0)
EOF

export EXPECTED_LOG="$scratch/expected-log.txt"
node "$scratch/drive.mjs" $port "$build/dorvane" || fail "driving the program"
log="$XDG_STATE_HOME/app.dorvane.Dorvane/Dorvane.log"
[ -f "$log" ] || fail "no log file at $log"
sed -n 's/^.* \[dorvane_lib::commands\] \[info\] \(A picture wasn.t loaded: .*\)$/\1/p' "$log" >"$scratch/logged.txt"
diff "$EXPECTED_LOG" "$scratch/logged.txt" || fail "the log does not hold one line per refused picture, with the page's message"
echo "ok   the log holds one line per refused picture, with the page's message"

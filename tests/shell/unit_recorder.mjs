// Stands in front of a fake unit on loopback and notes the exact target of
// every request it passes on, one per line, so a real-window test can check
// what the program asked the unit.
//   node unit_recorder.mjs UPSTREAM_PORT LOG_FILE
// Prints "listening on 127.0.0.1:PORT" once ready.
import { appendFileSync, writeFileSync } from 'node:fs'
import { createServer, request } from 'node:http'

const [, , upstream, log] = process.argv
writeFileSync(log, '')
const server = createServer((req, res) => {
  appendFileSync(log, `${req.method} ${req.url}\n`)
  const onward = request(
    { host: '127.0.0.1', port: Number(upstream), method: req.method, path: req.url, headers: req.headers },
    (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers)
      answer.pipe(res)
    },
  )
  onward.on('error', () => res.writeHead(502).end())
  req.pipe(onward)
})
server.listen(0, '127.0.0.1', () => console.log(`listening on 127.0.0.1:${server.address().port}`))

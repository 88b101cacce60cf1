import { describe, expect, it } from 'vitest'
import { appLine, buildDeviceReport, redactor, REPORT_MAX, type ReportInput } from '../../src/lib/report'
import type { Status, UnitInfo } from '../../src/store/types'
import { bSeriesStatus, helixStatus } from '../kit/status.mjs'

const input = (over: Partial<ReportInput>): ReportInput => ({
  status: null,
  version: '1.0.0-beta.5',
  logTail: [],
  hello: null,
  unitInfo: null,
  unitLog: [],
  ...over,
})

describe('redaction', () => {
  const redact = redactor('unit-7.lan')
  it.each([
    ['an IPv4 address keeps its port', 'GET http://10.0.0.5:80/status', 'GET http://<address>:80/status'],
    ['a MAC address in either case and joint', 'mac AA:bb:01:02:03:04 and 00-11-22-33-44-55', 'mac <mac> and <mac>'],
    ['the radio directory label', 'http://a1b2c3.radio.viroziv.com/play', 'http://<id>.radio.viroziv.com/play'],
    ['two labels under the domain keep the outer', 'x.y.radio.viroziv.com', 'x.<id>.radio.viroziv.com'],
    ['a mac query value', 'play?id=3&MAC=abc123&x=1 ;mac=zz"', 'play?id=3&MAC=<removed>&x=1 ;mac=<removed>"'],
    ['the connected host name', 'Connected to the Helix at unit-7.lan. (UNIT-7.LAN)', 'Connected to the Helix at <address>. (<address>)'],
    ['a longer name holding the host stays', 'my-unit-7.lan', 'my-unit-7.lan'],
    ['IPv6 literals', 'at [fe80::1%eth0]:80 and 2001:db8:0:0:0:0:2:1 and ::1', 'at [<address>]:80 and <address> and <address>'],
    ['clock times and paths stay', '12:30:45 dorvane_lib::commands', '12:30:45 dorvane_lib::commands'],
  ])('%s', (_, text, out) => {
    expect(redact(text)).toBe(out)
  })

  it.each([
    ['[2026-12-16][10:11:12][dorvane_lib::helix::session][INFO] Connected.', '2026-12-16 10:11:12 Connected.'],
    ['[10:11:12][dorvane_lib][WARN] Slow.', '10:11:12 WARN Slow.'],
    // Lines as the program's own log writes them (taken from its log file).
    ['2027-01-04 11:23:11.714 [dorvane_lib::helix::session] [info] Connected to the Helix at 127.0.0.1:42471.', '2027-01-04 11:23:11 Connected to the Helix at 127.0.0.1:42471.'],
    ['2027-01-04 11:23:11.782 [dorvane_lib::screen_fit] [info] The window is bigger than the screen; fitting it to 980×690', '2027-01-04 11:23:11 The window is bigger than the screen; fitting it to 980×690'],
    ['2027-01-04 11:24:02.118 [dorvane_lib] [warning] Could not update the interface: the window is gone', '2027-01-04 11:24:02 WARN Could not update the interface: the window is gone'],
    ['2027-01-04 11:24:03.001 [dorvane_lib::commands] [error] The unit refused.', '2027-01-04 11:24:03 ERROR The unit refused.'],
    ['a message quoting [x] [y] stays', 'a message quoting [x] [y] stays'],
    ['plain text', 'plain text'],
  ])('the application line %s', (line, out) => {
    expect(appLine(line)).toBe(out)
  })
})

describe('the device report', () => {
  it('without a unit is the version, the device and the application log', () => {
    expect(buildDeviceReport(input({ logTail: ['[2026-12-16][10:11:12][dorvane_lib][INFO] Searching 192.168.1.0/24.'], unitLog: ['ignored'] }))).toBe(
      'Dorvane 1.0.0-beta.5\nDevice: none connected\nRecent log (addresses removed):\n2026-12-16 10:11:12 Searching <address>/24.',
    )
    expect(buildDeviceReport(input({}))).toBe('Dorvane 1.0.0-beta.5\nDevice: none connected')
  })

  it('removes private keys at any depth and decodes station names', () => {
    const status = helixStatus({
      version: null,
      raw: { ip: '10.0.0.9', ssid: 'Home', net: { mac: 'x', ssids: ['a'], gw: '10.0.0.1' }, station: 'Rock &amp;amp; Roll &lt;1&gt;', favourites: [{ name: 'Jazz &amp; Blues', id: 4 }, 'Talk'] },
    }) as Status
    const info = { version: '3.2', raw: { ip: '10.0.0.9', list: [{ mac: 'm', name: 'disk' }] } } as unknown as UnitInfo
    expect(buildDeviceReport(input({ status, hello: 'HELIX at 10.0.0.9', unitInfo: info }))).toBe(
      [
        'Dorvane 1.0.0-beta.5',
        'Device: Helix',
        'Search reply: HELIX at <address>',
        'Firmware: 3.2',
        'Unit information: {"list":[{"name":"disk"}]}',
        "Status (network names, addresses and the unit's identifiers removed):",
        JSON.stringify({ net: { gw: '<address>' }, station: 'Rock &amp; Roll <1>', favourites: ['Jazz & Blues', 'Talk'] }, null, 2),
      ].join('\n'),
    )
  })

  it('names a B-series unit and cuts long unit-log lines', () => {
    const status = bSeriesStatus({ raw: {} }) as Status
    const long = 'x'.repeat(300)
    expect(buildDeviceReport(input({ status, unitLog: [long] }))).toBe(
      [
        'Dorvane 1.0.0-beta.5',
        'Device: Viroziv B-series',
        `Firmware: ${status.version}`,
        "Status (network names, addresses and the unit's identifiers removed):",
        '{}',
        'Recent log (addresses removed):',
        '(nothing yet)',
        "The unit's own log (addresses removed):",
        `${'x'.repeat(240)}…`,
      ].join('\n'),
    )
  })

  it('keeps the last 15 lines of each log and drops unit and application lines in turn, oldest first', () => {
    const status = helixStatus({ raw: {} }) as Status
    const app = Array.from({ length: 20 }, (_, i) => `app ${String(i).padStart(2, '0')} ${'a'.repeat(120)}`)
    const unit = Array.from({ length: 20 }, (_, i) => `unit ${String(i).padStart(2, '0')} ${'u'.repeat(120)}`)
    const report = buildDeviceReport(input({ status, logTail: app, unitLog: unit }))
    expect(report.length).toBeLessThanOrEqual(REPORT_MAX)
    const apps = report.split('\n').filter((l) => l.startsWith('app '))
    const units = report.split('\n').filter((l) => l.startsWith('unit '))
    // 30 lines of about 128 characters are 3800 over the header: a few must go, unit log first.
    expect(units.length === apps.length || units.length === apps.length - 1).toBe(true)
    expect(units.at(-1)).toBe(unit[19])
    expect(apps.at(-1)).toBe(app[19])
    expect(units[0]).toBe(unit[20 - units.length])
    expect(apps[0]).toBe(app[20 - apps.length])
    // One line less of either would have fitted nothing more: the next line kept would not fit.
    expect(units.length + apps.length).toBeLessThan(30)
  })

  it('cuts a header that alone is too long', () => {
    const status = helixStatus({ raw: { notes: 'n'.repeat(5000) } }) as Status
    const report = buildDeviceReport(input({ status, logTail: ['one'] }))
    expect(report.length).toBe(3886 + '\n… (cut short)'.length)
    expect(report.endsWith('\n… (cut short)')).toBe(true)
    expect(report.startsWith('Dorvane 1.0.0-beta.5\nDevice: Helix\n')).toBe(true)
  })
})

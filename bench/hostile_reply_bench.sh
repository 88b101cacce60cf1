#!/usr/bin/env bash
# Resident memory of the program's session (bench/session_host) before, at
# its peak during, and after a unit that answers "getStatus" with a chunked
# body that never ends, in 64 KiB chunks, then behaves again:
#   bench/hostile_reply_bench.sh BUILD [SECONDS]
# SECONDS of hostile replies, 120 by default. Runs inside a namespace with
# only loopback; the fake unit is on 127.0.0.1.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
seconds=${2:-120}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${DORVANE_ISOLATED:-}" != 1 ]; then
  for program in fake_unit bench/session_host; do
    [ -x "$build/$program" ] || { echo "hostile_reply_bench: $build/$program is not built; skipped"; exit 0; }
  done
  exec "$here/../shared/tools/isolated" bash "$0" "$build" "$seconds"
fi

work=$(mktemp -d)
unit_pid= host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$unit_pid" ] && kill "$unit_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
mib() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }
# Waits up to 30 s for the session's Nth "connected" line.
await_connected() {
  for _ in $(seq 300); do
    [ "$(grep -cs '^connected$' "$work/session.out" || true)" -ge "$1" ] && return 0
    sleep 0.1
  done
  echo "hostile_reply_bench: the session did not connect" >&2
  exit 1
}

"$build/fake_unit" 0 --host 127.0.0.1 >"$work/unit.out" &
unit_pid=$!
for _ in $(seq 100); do grep -qs '^listening on' "$work/unit.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/unit.out")
[ -n "$port" ] || { echo "hostile_reply_bench: the fake unit did not start" >&2; exit 1; }

mkdir "$work/data"
"$build/bench/session_host" "$work/data" "127.0.0.1:$port" >"$work/session.out" &
host_pid=$!
await_connected 1
sleep 10
before=$(rss_kb "$host_pid")

kill -USR1 "$unit_pid"
peak=$before
for _ in $(seq "$seconds"); do
  sleep 1
  now=$(rss_kb "$host_pid")
  [ "$now" -gt "$peak" ] && peak=$now
done
kill -USR1 "$unit_pid"
# Connected again once the unit behaves, then a few polls.
connects=$(grep -c '^connected$' "$work/session.out" || true)
if grep -q . <(tail -n 1 "$work/session.out" | grep -v '^connected$'); then
  await_connected $((connects + 1))
fi
sleep 10
after=$(rss_kb "$host_pid")

echo "session resident memory, ${seconds} s of an endless chunked status reply then a good unit:"
echo "  before $(mib "$before") MiB, peak $(mib "$peak") MiB, after $(mib "$after") MiB"
echo "  after over before: +$(mib $((after - before))) MiB (goal <= +10 MiB)"

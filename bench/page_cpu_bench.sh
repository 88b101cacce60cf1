#!/usr/bin/env bash
# CPU of the program's whole process tree (its own process and WebKit's web
# and network processes) over a minute each: connected to a playing unit with
# the visualiser idle, hidden (the window closed to the tray), and searching
# with no unit to find; beside a bare WebKitGTK window showing the same page
# for the same time. Goals: connected at most 1.2 times the bare window;
# hidden at most 0.2 s of CPU per minute. Runs inside a namespace with only
# loopback, under Xvfb, against a fake unit on loopback. The connected
# program polls the unit every second, which the bare window does not: its own
# process's share is shown apart. Measure a build without sanitizers.
# Usage: bash bench/page_cpu_bench.sh BUILD_DIR [SECONDS]   (SECONDS: 60)
set -euo pipefail
build=$(cd "${1:?usage: page_cpu_bench.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
if [ "${DORVANE_BENCH_INSIDE:-}" != 1 ]; then
  [ -x "$build/dorvane" ] || { echo "page_cpu_bench: $build/dorvane is not built; skipped"; exit 0; }
  for tool in xvfb-run dbus-run-session xdotool node python3; do
    command -v "$tool" >/dev/null || { echo "page_cpu_bench: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  exec env DORVANE_BENCH_INSIDE=1 "$here/../../shared/tools/isolated" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build" "$seconds"
fi

scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=0
ticks=$(getconf CLK_TCK)

gcc -O2 -o "$scratch/bare_player" "$here/page_cpu/bare_player.c" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
python3 -m http.server 0 --bind 127.0.0.1 --directory "$build/shell/ui-dist" >"$scratch/http.log" 2>&1 &
pids+=($!)
# A fake unit that plays: its own status with Playing set, served from a file.
"$build/fake_unit" 0 >"$scratch/unit.log" 2>&1 &
first=$!
for _ in $(seq 100); do
  grep -q 'Serving HTTP' "$scratch/http.log" && grep -q '^listening' "$scratch/unit.log" && break
  sleep 0.05
done
http_port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$scratch/http.log" | head -1)
unit_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/unit.log")
node -e "fetch('http://127.0.0.1:$unit_port/getStatus').then((r) => r.json()).then((s) =>
  process.stdout.write(JSON.stringify({ ...s, Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis' })))" \
  >"$scratch/playing.json"
kill "$first"; wait "$first" 2>/dev/null || true
"$build/fake_unit" "$unit_port" "$scratch/playing.json" >"$scratch/unit.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening' "$scratch/unit.log" && break; sleep 0.05; done

# CPU seconds (user and system) used so far by a process and every descendant.
tree_cpu() {
  local p total=0 t
  for p in $(ps -e -o pid=,ppid= | awk -v root="$1" '
      { parent[$1] = $2 }
      END { for (p in parent) { q = p; while (q != "" && q != root && q != 0 && q != 1) q = parent[q]
                                if (q == root) print p } }'); do
    # Fields 14 and 15 of stat, counted after the command name, which may hold spaces.
    t=$(sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null | awk '{ print $12 + $13 }' || true)
    total=$((total + ${t:-0}))
  done
  awk -v t="$total" -v hz="$ticks" 'BEGIN { printf "%.3f", t / hz }'
}
# CPU seconds of the one process alone.
own_cpu() {
  sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk -v hz="$ticks" '{ printf "%.3f", ($12 + $13) / hz }' || echo 0
}
# CPU used by the tree of PID over the measured time, after it settled; with
# a second argument, the program's own share goes to that file.
measure() {
  local before after own
  before=$(tree_cpu "$1")
  own=$(own_cpu "$1")
  sleep "$seconds"
  after=$(tree_cpu "$1")
  [ -n "${2:-}" ] && awk -v a="$(own_cpu "$1")" -v b="$own" 'BEGIN { printf "%.3f", a - b }' >"$2"
  awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f", a - b }'
}
fresh_home() {
  local home="$scratch/home-$1"
  mkdir -p "$home"
  echo "HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache \
XDG_CONFIG_HOME=$home/config"
}
window_of() {
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
}
settle=8

# The bare window shows the page connected to the same playing unit: the
# snapshot the program publishes, taken from the program itself below.
snapshot_of() {
  node -e "
    const s = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'))
    process.stdout.write(JSON.stringify({ phase: 'connected', device: { host: '127.0.0.1', port: $unit_port },
      status: { family: 'helix', version: null, zone: 'Living Room', zones: ['Living Room'], ssid: null, ip: null,
        update: null, sdMounted: false, cdReady: true, playing: true, volume: 30, source: 'CD', artist: s.Artist,
        album: null, track: s.Track, artPath: null, artWeb: null, qfdMs: null, snippetSeconds: null, snippetRate: null,
        radio: true, station: null, breadcrumbs: null, favourites: [], shuffle: null, position: null, length: null,
        remaining: null, seekable: false, raw: s },
      candidates: [], scan: null, hint: null, retryAt: null }))" "$scratch/playing.json"
}
bare_run() {
  env $(fresh_home "$1") ${2:+NO_COMPOSITING=1} "$scratch/bare_player" "http://127.0.0.1:$http_port/index.html" \
    "$(snapshot_of)" $((settle + seconds + 5)) 2>>"$scratch/bare.log" &
  pid=$!
  pids+=($pid)
  sleep $settle
  measure "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
bare=$(bare_run bare)
flat=$(bare_run flat no-compositing)

env $(fresh_home playing) HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/playing.log" 2>&1 &
pid=$!
pids+=($pid)
sleep $settle
grep -q 'Connected to the Helix at' "$scratch/playing.log" || echo "page_cpu_bench: the program did not connect"
connected=$(measure "$pid" "$scratch/own-connected")
window=$(window_of "$pid")
[ -n "$window" ] || echo "page_cpu_bench: no window to hide"
[ -n "$window" ] && xdotool windowunmap "$window"
sleep 3
hidden=$(measure "$pid")
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true

# No unit anywhere: the namespace has only loopback, so the search finds nothing.
env $(fresh_home searching) "$build/dorvane" >"$scratch/searching.log" 2>&1 &
pid=$!
pids+=($pid)
sleep $settle
searching=$(measure "$pid")
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true

echo "CPU of the whole process tree over ${seconds} s (after ${settle} s to settle):"
printf '  %-44s %7s s\n' "bare WebKitGTK window, same page" "$bare"
printf '  %-44s %7s s\n' "  the same, compositing off" "$flat"
printf '  %-44s %7s s\n' "dorvane, connected, playing, visualiser idle" "$connected"
printf '  %-44s %7s s\n' "  of which the program's own process" "$(cat "$scratch/own-connected")"
printf '  %-44s %7s s\n' "dorvane, window hidden" "$hidden"
printf '  %-44s %7s s\n' "dorvane, searching" "$searching"
# The program turns compositing off where GL renders in software (as under
# Xvfb), so the bare window that draws the same way is its floor there.
if [ "${DORVANE_BENCH_GPU:-}" = 1 ]; then floor=$bare; else floor=$flat; fi
awk -v c="$connected" -v b="$floor" 'BEGIN {
  if (b > 0) printf "connected to the bare window: %.2f (goal <= 1.2)\n", c / b
  else printf "connected to the bare window: the bare window used no CPU (connected %.3f s)\n", c }'
awk -v h="$hidden" -v s="$seconds" 'BEGIN { printf "hidden: %.3f s per minute (goal <= 0.2)\n", h * 60 / s }'
awk -v q="$searching" -v b="$floor" 'BEGIN { if (b > 0) printf "searching to the bare window: %.2f\n", q / b }'

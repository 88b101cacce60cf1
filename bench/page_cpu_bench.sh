#!/usr/bin/env bash
# CPU of the program's whole process tree (its own process and WebKit's web
# and network processes) and of its own process alone, per minute: connected
# to a playing unit with the visualiser idle, with the bars under the cover on
# and with them off (goals: at most 3 s for the whole tree and 1 s for the
# program's own process); hidden (the window closed to the tray; goal at most
# 0.2 s); searching with no unit to find. Beside them a bare WebKitGTK window
# showing the same page in the same state, drawn the way the program draws
# (without compositing where GL renders in software, as under Xvfb), and, for
# scale, a bare window whose page changes one small box as often as the page's
# drawing beat comes: the least that any motion on that beat can cost here.
# Each tree runs under a parent that takes in its orphans, so every process of
# it is counted once over the same span, also those that end inside it. Runs inside
# a namespace with only loopback, under Xvfb, against a fake unit on loopback.
# After each playing span, strace (where installed) counts for 10 s the frames
# that reach the program's window and their bitmaps' size, apart from the
# timed span. Measure a build without sanitizers.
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

gcc -O2 -o "$scratch/bare_player" "$here/page_cpu/bare_player.c" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
. "$here/kit/window_bench.sh"
# A fake unit that plays: its own status with Playing set, served from a file.
start_page_and_unit
node -e "fetch('http://127.0.0.1:$unit_port/getStatus').then((r) => r.json()).then((s) =>
  process.stdout.write(JSON.stringify({ ...s, Playing: 1, Track: 'Blue in Green', Artist: 'Miles Davis' })))" \
  >"$scratch/playing.json"
kill "$unit_pid"; wait "$unit_pid" 2>/dev/null || true
"$build/fake_unit" "$unit_port" "$scratch/playing.json" >"$scratch/unit.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening' "$scratch/unit.log" && break; sleep 0.05; done

# "TREE OWN": CPU seconds (user and system) so far of the tree under a runner
# and of the program it runs.
tree_cpu() { python3 "$here/page_cpu/tree_cpu.py" read "$1"; }
# Starts a tree under a runner; the runner's pid goes to $root.
run_tree() {
  python3 "$here/page_cpu/tree_cpu.py" run "$@" &
  root=$!
  pids+=($root)
}
# "TREE OWN" used over the measured time, per minute.
measure() {
  local before after
  before=$(tree_cpu "$1")
  sleep "$seconds"
  after=$(tree_cpu "$1")
  awk -v a="$after" -v b="$before" -v s="$seconds" 'BEGIN { split(a, x, " "); split(b, y, " ")
    printf "%.3f %.3f", (x[1] - y[1]) * 60 / s, (x[2] - y[2]) * 60 / s }'
}
# Frames that reach the program's window over a few seconds after a measured
# span (traced apart from it, as tracing costs CPU of its own).
frames_of() {
  local program
  program=$(pgrep -P "$1" | head -1 || true)
  if ! command -v strace >/dev/null; then echo "not counted (strace is missing)"; return; fi
  [ -n "$program" ] || { echo "not counted (no program)"; return; }
  timeout 10 strace -f -qq -e trace=mmap -o "$scratch/frames-$2" -p "$(ls "/proc/$program/task" | paste -sd,)" \
    2>/dev/null || true
  python3 "$here/page_cpu/frames.py" "$scratch/frames-$2" 10
}
end_tree() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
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
# snapshot the program publishes for that unit's status.
snapshot_of() { node "$here/kit/snapshot.mjs" "$scratch/playing.json" "$unit_port"; }
# The program turns compositing off where GL renders in software (as under
# Xvfb), so the bare window draws the same way unless told there is a GPU.
compositing=
[ "${DORVANE_BENCH_GPU:-}" = 1 ] || compositing=NO_COMPOSITING=1
bare_run() {
  run_tree env $(fresh_home "home-$1") $compositing PREFS="${2:-}" "$scratch/bare_player" \
    "http://127.0.0.1:$http_port/index.html" "$(snapshot_of)" $((settle + seconds + 5)) >>"$scratch/bare.log" 2>&1
  sleep $settle
  measure "$root"
  end_tree "$root"
}
# "Visualiser idle": the full-window visualiser that comes in after a minute
# without input stays away, so that the span measures the page as it plays.
bars_on='{"idleVisualiser":false}'
bars_off='{"idleVisualiser":false,"visualiser":false}'
bare_on=$(bare_run bare-on "$bars_on")
bare_off=$(bare_run bare-off "$bars_off")
# The least that any motion on the page's beat costs here: a bare window whose
# page only recolours one small box as often as the page beats (a paint-only
# change, no layout), each change one frame.
beats=$(sed -n 's|^export const BEAT_MS = 1000 / \([0-9.]*\)$|\1|p' "$here/../ui/src/lib/beat.ts")
[ -n "$beats" ] || { echo "page_cpu_bench: the page's beat was not found in ui/src/lib/beat.ts" >&2; exit 1; }
cat >"$scratch/floor.html" <<HTML
<!doctype html><html><body style="margin:0;background:#111">
<div id="box" style="position:absolute;left:100px;top:100px;width:3px;height:36px"></div>
<script>let k = 0; const box = document.getElementById('box')
setInterval(() => { box.style.background = \`hsl(\${(k += 18) % 360} 80% 50%)\` }, 1000 / $beats)</script>
</body></html>
HTML
run_tree env $(fresh_home home-floor) $compositing "$scratch/bare_player" "file://$scratch/floor.html" '{}' \
  $((settle + seconds + 5)) >>"$scratch/bare.log" 2>&1
sleep $settle
floor=$(measure "$root")
end_tree "$root"

# The program's preferences as Settings leaves them: the stored ones, which the
# page reads from WebKit's local storage when it starts. A first start makes
# the store.
store_prefs() {
  local storage
  storage=$(find "$scratch/home-playing" -name '*.localstorage' | head -1)
  [ -n "$storage" ] && python3 - "$storage" "$1" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM ItemTable WHERE key = 'helix-prefs'").fetchone()
prefs = json.loads(row[0].decode("utf-16-le")) if row else {}
prefs.update(json.loads(sys.argv[2]))
db.execute("INSERT INTO ItemTable (key, value) VALUES ('helix-prefs', ?)", (json.dumps(prefs).encode("utf-16-le"),))
db.commit()
PY
}
program_home=$(fresh_home home-playing)
run_tree env $program_home HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/first.log" 2>&1
sleep $settle
end_tree "$root"
store_prefs "$bars_on" || echo "page_cpu_bench: the stored preferences were not found"

run_tree env $program_home HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/playing.log" 2>&1
sleep $settle
grep -q 'Connected to the Helix at' "$scratch/playing.log" || echo "page_cpu_bench: the program did not connect"
on=$(measure "$root")
frames_on=$(frames_of "$root" on)
window=$(window_of "$(pgrep -P "$root" | head -1)")
[ -n "$window" ] || echo "page_cpu_bench: no window to hide"
[ -n "$window" ] && xdotool windowunmap "$window"
# The page stops its motions once told it is hidden; on a loaded machine that
# takes a moment.
sleep 5
hidden=$(measure "$root")
end_tree "$root"

# The bars off as Settings turns them off.
if store_prefs "$bars_off"; then
  run_tree env $program_home HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/bars-off.log" 2>&1
  sleep $settle
  off=$(measure "$root")
  frames_off=$(frames_of "$root" off)
  end_tree "$root"
else
  echo "page_cpu_bench: the stored preferences were not found; the bars-off run is skipped"
  off=
  frames_off=
fi

# No unit anywhere: the namespace has only loopback, so the search finds nothing.
run_tree env $(fresh_home home-searching) "$build/dorvane" >"$scratch/searching.log" 2>&1
sleep $settle
searching=$(measure "$root")
end_tree "$root"

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "CPU per minute (over ${seconds} s after ${settle} s to settle; load average $load on $(nproc) cores):"
printf '  %-52s %10s %12s\n' "" "whole tree" "own process"
row() { printf '  %-52s %8s s %10s s\n' "$1" "${2% *}" "${2#* }"; }
row "bare WebKitGTK window, same page, bars on" "$bare_on"
row "bare WebKitGTK window, same page, bars off" "$bare_off"
row "bare WebKitGTK window, one small box, $beats changes/s" "$floor"
row "dorvane, connected, playing, bars on" "$on"
[ -n "$off" ] && row "dorvane, connected, playing, bars off" "$off"
row "dorvane, window hidden" "$hidden"
row "dorvane, searching" "$searching"
goals() {
  awk -v f="$2" -v what="$1" 'BEGIN { split(f, x, " ")
    printf "%s: whole tree %.2f s per minute (goal <= 3 s)\n", what, x[1]
    printf "%s: own process %.2f s per minute (goal <= 1 s)\n", what, x[2] }'
}
goals "playing, bars on" "$on"
[ -n "$off" ] && goals "playing, bars off" "$off"
echo "frames reaching the program's window, playing, bars on: $frames_on"
[ -n "$off" ] && echo "frames reaching the program's window, playing, bars off: $frames_off"
awk -v h="$hidden" 'BEGIN { split(h, x, " "); printf "hidden: whole tree %.3f s per minute (goal <= 0.2 s)\n", x[1] }'

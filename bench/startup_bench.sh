#!/usr/bin/env bash
# Cold start of the program, to the moment the page asks for the session's
# state (its first helix_snapshot, logged as "The interface is up."), as a
# ratio to a bare WebKitGTK window loading the same entry page over HTTP and
# drawing the same way (without compositing where GL renders in software, as
# the program decides) to the same ask, which a stand-in for the shell's
# bridge reports (goal at most 1.2); the peak resident memory of the
# program's own process after start, beside the same figure for the bare
# window, which is the floor any WebKitGTK program starts from. Then memory as
# a user sees it: the proportional set size of the whole process tree (the
# window's page lives in WebKit's web and network processes) 6 s after start,
# connected, for the program, the bare WebKitGTK window (with and without
# compositing) and a Chromium app window on the same page (goals: at most 0.6
# times the Chromium window, and at most 15 MB over the bare window that draws
# as the program does and shows the page in the program's state, the two
# running side by side). Runs inside a namespace with only loopback, under
# Xvfb, against a fake unit on loopback.
# Usage: bash bench/startup_bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: startup_bench.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ "${DORVANE_BENCH_INSIDE:-}" != 1 ]; then
  [ -x "$build/dorvane" ] || { echo "startup_bench: $build/dorvane is not built; skipped"; exit 0; }
  exec env DORVANE_BENCH_INSIDE=1 "$here/../../shared/tools/isolated" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build"
fi

scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=0
now_ms() { date +%s%3N; }

gcc -O2 -o "$scratch/bare" "$here/startup/bare_window.c" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
gcc -O2 -o "$scratch/bare_player" "$here/page_cpu/bare_player.c" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
. "$here/kit/window_bench.sh"
start_page_and_unit
# The state the program's page holds once connected to that unit, for a bare
# window that shows the page as the program does.
node -e "fetch('http://127.0.0.1:$unit_port/getStatus').then((r) => r.text()).then((t) => process.stdout.write(t))" \
  >"$scratch/status.json"
connected=$(node "$here/kit/snapshot.mjs" "$scratch/status.json" "$unit_port")

# Like with like: the program draws without compositing where GL renders in
# software (as under Xvfb), the bare window too unless told there is a GPU.
compositing=
[ "${DORVANE_BENCH_GPU:-}" = 1 ] || compositing=NO_COMPOSITING=1
runs=5
bare=() prog=() rss=() anon=() floor=()
for i in $(seq $runs); do
  # Both start cold, each from a home of its own: no caches (WebKit's, Mesa's,
  # fontconfig's) warmed by an earlier run.
  home="$scratch/bare-home$i"
  mkdir -p "$home"
  start=$(now_ms)
  # Both end where the page asks for the state, once its first screen is
  # mounted: WebKit's own "load finished" comes as soon as the document is
  # parsed, before the page's scripts have run, which would leave the page's
  # start in the program's figure alone. What WebKit reports on standard
  # error is kept out of the figures' way.
  HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache \
    env $compositing "$scratch/bare" "http://127.0.0.1:$http_port/index.html" 2>>"$scratch/bare.log"
  bare+=($(($(now_ms) - start)))

  home="$scratch/home$i"
  mkdir -p "$home"
  start=$(now_ms)
  HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache \
    HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/run$i.log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do grep -q 'The interface is up\.' "$scratch/run$i.log" && break; sleep 0.01; done
  prog+=($(($(now_ms) - start)))
  sleep 2
  rss+=($(awk '/VmHWM/ {print $2}' "/proc/$pid/status"))
  anon+=($(awk '/RssAnon/ {print $2}' "/proc/$pid/status"))
  kill "$pid"; wait "$pid" 2>/dev/null || true

  env $compositing "$scratch/bare" "http://127.0.0.1:$http_port/index.html" 4 &
  pid=$!
  sleep 3
  floor+=($(awk '/VmHWM/ {print $2}' "/proc/$pid/status"))
  wait "$pid" || true
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
b=$(median "${bare[@]}") p=$(median "${prog[@]}") r=$(median "${rss[@]}") a=$(median "${anon[@]}") f=$(median "${floor[@]}")
echo "bare WebKitGTK window to the page asking for the state: ${bare[*]} ms (median $b)"
echo "dorvane to the page asking for the state: ${prog[*]} ms (median $p)"
awk -v p="$p" -v b="$b" 'BEGIN { printf "cold start ratio: %.2f (goal <= 1.2)\n", p / b }'
awk -v r="$r" 'BEGIN { printf "peak resident memory of the program process: %.1f MB\n", r / 1024 }'
# Most of it is shared libraries mapped from files (WebKit, JavaScriptCore,
# GTK, and Mesa with LLVM, which WebKit's window process always loads); a bare
# WebKitGTK window already holds that much, so the floor and what the program
# adds to it are shown too.
awk -v a="$a" 'BEGIN { printf "  of which anonymous (not file-backed): %.1f MB\n", a / 1024 }'
awk -v f="$f" 'BEGIN { printf "peak resident memory of the bare WebKitGTK window: %.1f MB\n", f / 1024 }'
awk -v r="$r" -v f="$f" 'BEGIN { printf "  the program over the bare window: %+.1f MB\n", (r - f) / 1024 }'

# The whole tree of a process, in kB: the PSS of it and every descendant, then
# their private memory. Pages shared inside the tree (the libraries every
# WebKit process maps) count once between them in the PSS; pages shared with
# processes outside it (another WebKit program running on the machine) are
# split with those too, which lowers the PSS by tens of MB on a busy machine.
# The private figure is not touched by what else runs, but counts no shared
# page at all.
tree_memory() {
  local p pss=0 private=0 kb
  for p in $(ps -e -o pid=,ppid= | awk -v root="$1" '
      { parent[$1] = $2 }
      END { for (p in parent) { q = p; while (q != "" && q != root && q != 0 && q != 1) q = parent[q]
                                if (q == root) print p } }'); do
    kb=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null || true)
    pss=$((pss + ${kb:-0}))
    kb=$(awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s + 0 }' "/proc/$p/smaps_rollup" 2>/dev/null || true)
    private=$((private + ${kb:-0}))
  done
  echo "$pss $private"
}
settle_s=6
url="http://127.0.0.1:$http_port/index.html"
tree_runs=5
tree_prog=() tree_bare=() tree_flat=() tree_chromium=() pair_diff=() show_diff=()
priv_prog=() priv_bare=() priv_flat=() priv_chromium=()
# Each process tree starts from a home of its own, so that none finds the
# caches (Mesa's shaders, WebKit's and Chromium's own) another one warmed.
for i in $(seq $tree_runs); do
  env $(fresh_home "prog$i") HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/tree$i.log" 2>&1 &
  pid=$!
  sleep $settle_s
  grep -q 'Connected to the Helix at' "$scratch/tree$i.log" || echo "startup_bench: run $i did not connect"
  read -r pss private < <(tree_memory "$pid")
  tree_prog+=($pss) priv_prog+=($private)
  kill "$pid"; wait "$pid" 2>/dev/null || true

  env $(fresh_home "bare$i") "$scratch/bare" "$url" $((settle_s + 1)) 2>>"$scratch/bare.log" &
  pid=$!
  sleep $settle_s
  read -r pss private < <(tree_memory "$pid")
  tree_bare+=($pss) priv_bare+=($private)
  wait "$pid" || true

  # The bare window again without compositing, as the program draws when GL
  # renders in software: the floor the program's own choice starts from.
  env $(fresh_home "flat$i") NO_COMPOSITING=1 \
    "$scratch/bare" "$url" $((settle_s + 1)) 2>>"$scratch/bare.log" &
  pid=$!
  sleep $settle_s
  read -r pss private < <(tree_memory "$pid")
  tree_flat+=($pss) priv_flat+=($private)
  wait "$pid" || true

  # As root Chromium needs --no-sandbox; the rest keeps it off the network.
  env $(fresh_home "chromium$i") chromium --app="$url" --user-data-dir="$scratch/chromium$i/profile" \
    --no-sandbox --no-first-run --no-default-browser-check --disable-background-networking \
    --disable-component-update --disable-sync --disable-quic --password-store=basic \
    --window-size=980,740 >"$scratch/chromium$i.log" 2>&1 &
  pid=$!
  sleep $settle_s
  read -r pss private < <(tree_memory "$pid")
  tree_chromium+=($pss) priv_chromium+=($private)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.5

  # The program and the bare window that draws as it does, side by side:
  # pages both trees map (WebKit, its software renderer) are split between
  # them alike, whatever else on the machine maps them, so the difference is
  # what the program adds. Measured one after the other, the same tree's PSS
  # moves by some 70 MB with other WebKit processes coming and going.
  env $(fresh_home "pprog$i") HELIX_ADDRESS="127.0.0.1:$unit_port" "$build/dorvane" >"$scratch/pair$i.log" 2>&1 &
  pid=$!
  env $(fresh_home "pbare$i") $compositing "$scratch/bare" "$url" $((settle_s + 1)) 2>>"$scratch/bare.log" &
  bare_pid=$!
  # And one that shows the page in the program's state (connected, the
  # player and its panes) rather than searching with no bridge to ask.
  env $(fresh_home "pshow$i") $compositing "$scratch/bare_player" "$url" "$connected" $((settle_s + 1)) \
    2>>"$scratch/bare.log" &
  show_pid=$!
  sleep $settle_s
  grep -q 'Connected to the Helix at' "$scratch/pair$i.log" || echo "startup_bench: side-by-side run $i did not connect"
  read -r pss _ < <(tree_memory "$pid")
  read -r bare_pss _ < <(tree_memory "$bare_pid")
  read -r show_pss _ < <(tree_memory "$show_pid")
  pair_diff+=($((pss - bare_pss)))
  show_diff+=($((pss - show_pss)))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  wait "$bare_pid" || true
  wait "$show_pid" || true
done
tp=$(median "${tree_prog[@]}") tb=$(median "${tree_bare[@]}") tf=$(median "${tree_flat[@]}")
tc=$(median "${tree_chromium[@]}")
pp=$(median "${priv_prog[@]}") pb=$(median "${priv_bare[@]}") pf=$(median "${priv_flat[@]}")
pc=$(median "${priv_chromium[@]}")
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
echo "the whole process tree ${settle_s} s after start (medians of $tree_runs):"
printf '  %-40s %8s %8s   %s\n' "" "PSS MB" "private" "PSS of each run, kB"
printf '  %-40s %8s %8s   %s\n' "dorvane" "$(mb "$tp")" "$(mb "$pp")" "${tree_prog[*]}"
printf '  %-40s %8s %8s   %s\n' "bare WebKitGTK window" "$(mb "$tb")" "$(mb "$pb")" "${tree_bare[*]}"
printf '  %-40s %8s %8s   %s\n' "bare WebKitGTK window, compositing off" "$(mb "$tf")" "$(mb "$pf")" "${tree_flat[*]}"
printf '  %-40s %8s %8s   %s\n' "Chromium app window" "$(mb "$tc")" "$(mb "$pc")" "${tree_chromium[*]}"
if [ "$tc" -gt 0 ]; then
  awk -v p="$tp" -v c="$tc" 'BEGIN { printf "dorvane to the Chromium window: %.2f (goal <= 0.6)\n", p / c }'
else
  echo "dorvane to the Chromium window: no Chromium window ran"
fi
# The goal is against the bare window that draws as the program does.
if [ -n "$compositing" ]; then like=$tf others=$tb other="with compositing"; else like=$tb others=$tf other="without compositing"; fi
d=$(median "${pair_diff[@]}") ds=$(median "${show_diff[@]}")
echo "dorvane over the bare WebKitGTK window drawn the same way and showing the same state, side by side: ${show_diff[*]} kB"
awk -v d="$ds" 'BEGIN { printf "dorvane over the bare WebKitGTK window drawn the same way and showing the same state: %+.1f MB (goal <= +15 MB)\n", d / 1024 }'
echo "  over the bare window whose page gets no state (searching), side by side: ${pair_diff[*]} kB"
awk -v d="$d" 'BEGIN { printf "  over the bare window whose page gets no state: %+.1f MB\n", d / 1024 }'
awk -v p="$tp" -v b="$like" 'BEGIN { printf "  the same from the medians above, one tree at a time: %+.1f MB\n", (p - b) / 1024 }'
awk -v p="$tp" -v b="$others" -v w="$other" 'BEGIN { printf "  over the bare window %s: %+.1f MB\n", w, (p - b) / 1024 }'

#!/usr/bin/env bash
# The Library tab with a long list, in the real window: a fake B-series unit
# on loopback holds 10,000 artists, which the page loads 200 at a time as the
# list scrolls. Prints the time of a scroll step (a jump of the list and two
# frames, median of many) with one page loaded and with all 10,000, and the
# web process's memory (PSS of WebKitWebProcess) at each, over what it held
# before the Library was opened. Goals: a step with 10,000 rows at most 50 ms
# and at most twice the one-page step; the web process at most 150 MB above
# its size before the Library. Runs inside a namespace with only loopback,
# under Xvfb. Measure a build without sanitizers; LIST_BENCH_SAMPLES=1 prints
# every memory reading.
# Usage: bash bench/list_bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: list_bench.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ "${DORVANE_BENCH_INSIDE:-}" != 1 ]; then
  if [ ! -x "$build/dorvane" ] || [ ! -x "$build/fake_unit" ]; then
    echo "list_bench: the desktop program or the fake unit is not built in $build; skipped"
    exit 0
  fi
  for tool in xvfb-run dbus-run-session WebKitWebDriver node; do
    command -v "$tool" >/dev/null || { echo "list_bench: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  exec env DORVANE_BENCH_INSIDE=1 "$here/../../shared/tools/isolated" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build"
fi

scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=0
export HOME=$scratch/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$XDG_CONFIG_HOME"

node -e '
  const artists = Array.from({ length: 10000 }, (_, i) => ({ name: `Artist ${String(i).padStart(5, "0")}` }))
  process.stdout.write(JSON.stringify({ artists, albums: [], tracks: [], playlists: [], presets: [] }))' \
  >"$scratch/library.json"
"$build/fake_unit" 0 --b-series b2cgi.fcgi --library "$scratch/library.json" >"$scratch/unit.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$scratch/unit.out" && break; sleep 0.05; done
grep -q '^listening on' "$scratch/unit.out" || { echo "list_bench: the fake unit did not start" >&2; exit 1; }

# The namespace is the bench's own, so the driver's port is free in it.
port=4447
HELIX_ADDRESS=$(sed -n 's/^listening on //p' "$scratch/unit.out") \
  WebKitWebDriver --port=$port >"$scratch/driver.log" 2>&1 &
pids+=($!)
node "$here/list/steps.mjs" $port "$build/dorvane"

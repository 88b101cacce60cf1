# Shared by the benchmarks that set the program's window beside a bare
# WebKitGTK window showing the same page: sourced inside their namespace, once
# $build, $scratch and the pids array are set.

# A home of its own under the scratch folder, as variables for env: no caches
# (WebKit's, Mesa's, fontconfig's) that an earlier run warmed.
fresh_home() {
  local home="$scratch/$1"
  mkdir -p "$home"
  echo "HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache \
XDG_CONFIG_HOME=$home/config"
}

# The built page served over HTTP on loopback for the bare windows, and a fake
# Helix on loopback; sets http_port and unit_port, and unit_pid for a caller
# that starts the unit again with another status.
start_page_and_unit() {
  python3 -m http.server 0 --bind 127.0.0.1 --directory "$build/shell/ui-dist" >"$scratch/http.log" 2>&1 &
  pids+=($!)
  "$build/fake_unit" 0 >"$scratch/unit.log" 2>&1 &
  unit_pid=$!
  pids+=($unit_pid)
  for _ in $(seq 100); do
    grep -q 'Serving HTTP' "$scratch/http.log" && grep -q '^listening' "$scratch/unit.log" && break
    sleep 0.05
  done
  http_port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$scratch/http.log" | head -1)
  unit_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/unit.log")
}

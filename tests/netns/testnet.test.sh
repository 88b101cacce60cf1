#!/usr/bin/env bash
# ctest-label: netns
# The test-network harness itself: the program's namespace reaches the fake
# units on the /24 and on the /16, the command's exit status comes back, and
# the namespaces and every process in them are gone afterwards, also after a
# failure or a signal, without the machine's own links changing.
# Usage: bash tests/netns/testnet.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$(realpath "$0")")/checks.sh"

build_dir="${1:?usage: testnet.test.sh BUILD_DIR SOURCE_DIR}"
source_dir="${2:?usage: testnet.test.sh BUILD_DIR SOURCE_DIR}"
testnet="$source_dir/tests/netns/testnet"
fake_unit="$build_dir/fake_unit"
[ -x "$fake_unit" ] || { echo "testnet.test.sh: $fake_unit is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

host_links() { ip -o link show | awk -F': ' '{print $2}' | sort | tr '\n' ' '; }
left_over() {  # the namespaces named in FILE that still exist
  local ns out=""
  for ns in $(cat "$1"); do
    ip netns list | awk '{print $1}' | grep -qx "$ns" && out+="$ns "
  done
  echo "$out"
}
alive() {  # the pids named in FILE that still run
  local p out="" state
  for p in $(cat "$1"); do
    # A killed process may stay a zombie for a moment until it is reaped.
    state=$(sed -E 's/^.*\) ([A-Z]).*$/\1/' "/proc/$p/stat" 2>/dev/null || true)
    [ -n "$state" ] && [ "$state" != Z ] && out+="$p "
  done
  echo "$out"
}

links_before=$(host_links)

# Reach a fake unit on the /24 and another one in a far block of the /16.
cat >"$work/reach.sh" <<'EOF'
set -euo pipefail
ask() {  # HOST: the status line of its answer to /getStatus
  exec 3<>"/dev/tcp/$1/80"
  printf 'GET /getStatus HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' "$1" >&3
  local line
  IFS= read -r line <&3
  exec 3<&-
  echo "${line%$'\r'}"
}
start() {  # NS HOST
  ip netns exec "$1" "$FAKE_UNIT" 80 --host "$2" >"$WORK/unit-$2" 2>&1 &
  for _ in $(seq 100); do grep -q listening "$WORK/unit-$2" && return 0; sleep 0.05; done
  echo "fake unit at $2 did not start" >&2
  return 1
}
start "$TESTNET_UNIT1_NS" 10.231.0.10
start "$TESTNET_UNIT2_NS" 10.232.6.10
echo "$(ask 10.231.0.10)|$(ask 10.232.6.10)|$(ip -o -4 addr show dev eth0 | awk '{print $4}' | tr '\n' ' ')"
EOF
got=$(FAKE_UNIT="$fake_unit" WORK="$work" bash "$testnet" --wide --unit 10.231.0.10/24 --unit 10.232.6.10/16 \
  -- bash "$work/reach.sh" || echo "exit $?")
check "units reachable on the /24 and the /16" "HTTP/1.1 200 OK|HTTP/1.1 200 OK|10.231.0.2/24 10.232.5.2/16 " "$got"

# A failing command: its status comes back and nothing is left.
rc=0
bash "$testnet" -- bash -c 'echo "$TESTNET_PROG_NS $TESTNET_BRIDGE_NS $TESTNET_UNIT_NS" >"$1"; exit 7' _ \
  "$work/names" || rc=$?
check "exit status handed back" 7 "$rc"
check "namespaces gone after a failure" "" "$(left_over "$work/names")"
check "two unit namespaces by default" 4 "$(wc -w <"$work/names" | tr -d ' ')"

# A signal while the command and a process in a unit's namespace still run.
bash "$testnet" -- bash -c '
  ip netns exec "$TESTNET_UNIT1_NS" sleep 300 &
  echo "$! $$" >"$1.pids"
  echo "$TESTNET_PROG_NS $TESTNET_BRIDGE_NS $TESTNET_UNIT_NS" >"$1.names"
  sleep 300' _ "$work/run" &
harness=$!
for _ in $(seq 100); do [ -s "$work/run.names" ] && break; sleep 0.05; done
check "the machine's links untouched while running" "$links_before" "$(host_links)"
kill -TERM "$harness"
rc=0
wait "$harness" || rc=$?
check "status after SIGTERM" 143 "$rc"
check "namespaces gone after a signal" "" "$(left_over "$work/run.names")"
check "processes in the namespaces stopped" "" "$(alive "$work/run.pids")"
check "the machine's links untouched afterwards" "$links_before" "$(host_links)"

# Bad calls are refused before anything is made.
rc=0
bash "$testnet" --addr 10.1.2.3 -- true 2>/dev/null || rc=$?
check "an address without a prefix is refused" 2 "$rc"
rc=0
bash "$testnet" 2>/dev/null || rc=$?
check "no command is refused" 2 "$rc"

finish_checks

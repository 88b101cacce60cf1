#!/usr/bin/env bash
# ctest-label: netns discovery
# The whole network search on real sockets, in test networks built for the
# purpose: fake units in namespaces of their own answer Hello on UDP 1956 and
# HTTP on port 80, and discovery_probe searches the program's namespace as the
# program would. Each case runs in a test network of its own.
# Usage: bash tests/netns/discovery.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$(realpath "$0")")/checks.sh"

if [ "${1:-}" = --inside ]; then
  # Run by the harness, inside the program's namespace.
  step=$2 build=$3
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT

  case "$step" in
    hello) start_unit 1 ;;
    sweep1) start_unit 1 --no-hello ;;
    two)
      start_unit 1
      start_unit 2 --mode b-series --hello "Viroziv B-series"
      ;;
    none)
      # Something that answers Hello and HTTP but is no unit; unit 2's
      # namespace runs nothing, so its port 80 refuses.
      start_unit 1 --mode web --hello "Viroziv printer"
      ;;
    far) start_unit 1 --no-hello ;;
    denied)
      # Every connection to the local network fails as unreachable, the
      # program's own address included, as when the system refuses the
      # program the local network.
      ip rule add pref 100 table local
      ip rule del pref 0
      ip rule add pref 50 to 10.231.0.0/24 unreachable
      start_unit 1
      ;;
    stray-unit)
      # The fake unit must not start outside a unit namespace.
      "$build/netns_unit" --host "$TESTNET_PROG_ADDR"
      exit 0
      ;;
    *)
      echo "unknown step $step" >&2
      exit 2
      ;;
  esac
  rc=0
  "$build/discovery_probe" --log || rc=$?
  exit "$rc"
fi

build_dir="${1:?usage: discovery.test.sh BUILD_DIR SOURCE_DIR}"
source_dir="${2:?usage: discovery.test.sh BUILD_DIR SOURCE_DIR}"
testnet="$source_dir/tests/netns/testnet"
self="$(realpath "$0")"
for program in discovery_probe netns_unit; do
  [ -x "$build_dir/$program" ] || { echo "discovery.test.sh: $build_dir/$program is not built" >&2; exit 1; }
done
command -v jq >/dev/null || { echo "discovery.test.sh: needs jq" >&2; exit 1; }
build_dir="$(realpath "$build_dir")"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

check_cut=600
logged() {  # WHAT LINE: the probe's log must hold LINE as a message
  if grep -qF -- "[info] $2" "$log"; then
    echo "ok: $1"
  else
    echo "FAILED: $1: no log line \"$2\"" >&2
    sed 's/^/  log: /' "$log" >&2
    failures=$((failures + 1))
  fi
}

# search CASE [testnet options]: the probe's JSON (its log goes to $log).
search() {
  local step=$1
  shift
  bash "$testnet" "$@" -- bash "$self" --inside "$step" "$build_dir" 2>"$log" || echo "exit status $?"
}
# The parts of a result that the cases check: hosts, families, hint, sweeps.
summary() {
  jq -c '{hosts: [.units[].host], families: [.units[].family], hint, sweeps}' <<<"$1" 2>/dev/null || echo "$1"
}

out=$(search hello --unit 10.231.0.10/24)
check "one unit by Hello" \
  '{"hosts":["10.231.0.10"],"families":["helix"],"hint":null,"sweeps":[]}' "$(summary "$out")"
logged "the Hello answer is logged" '10.231.0.10 answered Hello: "Viroziv Helix 10.231.0.10"'
logged "the confirmation is logged" '1 unit(s) answered Hello; 1 confirmed.'

out=$(search sweep1 --unit 10.231.0.10/24)
check "an HTTP-only unit by sweep 1" \
  '{"hosts":["10.231.0.10"],"families":["helix"],"hint":null,"sweeps":[254]}' "$(summary "$out")"

out=$(search two)
check "two units by Hello" \
  '{"hosts":["10.231.0.10","10.231.0.20"],"families":["helix","bSeries"],"hint":null,"sweeps":[]}' \
  "$(summary "$out")"
logged "both confirmed" '2 unit(s) answered Hello; 2 confirmed.'

# Sweep 1 over the /24; all but the program's own address, the web server and
# the refusing unit namespace time out and get their second chance.
out=$(search none)
check "no unit, no hint" '{"hosts":[],"families":[],"hint":null,"sweeps":[254,251]}' "$(summary "$out")"
logged "the web server is heard, not confirmed" '1 unit(s) answered Hello; 0 confirmed.'

# A /16 beside the /24: near is the two own blocks (254 + 256), far the four
# nearest other blocks of the /16; the unit sits in 10.232.6.0/24, the second
# far block.
out=$(search far --wide --unit 10.232.6.10/16)
check "a unit in another /24 of the /16 by sweep 3" \
  '{"hosts":["10.232.6.10"],"families":["helix"],"hint":null,"sweeps":[510,508,1024]}' "$(summary "$out")"

out=$(search denied --unit 10.231.0.10/24)
check "every address unreachable" \
  '{"hosts":[],"families":[],"hint":"localNetworkDenied","sweeps":[254]}' "$(summary "$out")"

# The guards: each must exit 3 before touching any network.
refused "the probe without a test network named" \
  bash "$testnet" --unit 10.231.0.10/24 -- env -u TESTNET_PROG_NS "$build_dir/discovery_probe"
refused "the probe in a unit's namespace" \
  bash "$testnet" --unit 10.231.0.10/24 -- sh -c 'exec ip netns exec "$TESTNET_UNIT1_NS" "$0"' \
  "$build_dir/discovery_probe"
refused "a fake unit outside the unit namespaces" \
  bash "$testnet" --unit 10.231.0.10/24 -- bash "$self" --inside stray-unit "$build_dir"

finish_checks

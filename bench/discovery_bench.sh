#!/usr/bin/env bash
# How long a network search takes, in the test network, against the least it
# could take:
#   bash bench/discovery_bench.sh BUILD_DIR [RUNS]
# BUILD_DIR holds discovery_probe and netns_unit (built from tests/kit). Each
# case runs RUNS searches (5 by default) in a test network of its own and
# takes the median of the times from the start of find_units to its result.
#
# The floors:
# - a unit that answers Hello at once: the Hello window, 550 ms (the resend
#   mark at 250 ms plus 300 ms after the first answer);
# - a unit that answers only HTTP, found by sweep 1: the full Hello window
#   with no answer, 800 ms, plus one pass of sweep 1 over the /24's 254
#   addresses, which with 128 probes under way at once is two rounds of the
#   450 ms connect time-out.
# Goal: every ratio at most 1.15.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../tests/netns/checks.sh"

if [ "${1:-}" = --inside ]; then
  build=$2 runs=$3
  shift 3
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  start_unit 1 "$@"
  "$build/discovery_probe" --repeat "$runs"
  exit
fi

build_dir="$(realpath "${1:?usage: discovery_bench.sh BUILD_DIR [RUNS]}")"
runs="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
testnet="$here/../tests/netns/testnet"
self="$here/$(basename "$0")"
for program in discovery_probe netns_unit; do
  [ -x "$build_dir/$program" ] || { echo "discovery_bench: $build_dir/$program is not built" >&2; exit 1; }
done

# median_ms UNIT_OPTIONS...: the median search time in milliseconds.
median_ms() {
  bash "$testnet" --unit 10.231.0.10/24 -- bash "$self" --inside "$build_dir" "$runs" "$@" |
    jq -s 'map(.elapsedMs) | sort | .[(length / 2 | floor)]'
}

connect_ms=450
near=254
window=128
rounds=$(((near + window - 1) / window))
hello_floor=550
sweep_floor=$((800 + rounds * connect_ms))

hello_ms=$(median_ms)
sweep_ms=$(median_ms --no-hello)

awk -v h="$hello_ms" -v hf="$hello_floor" -v s="$sweep_ms" -v sf="$sweep_floor" -v r="$rounds" '
  BEGIN {
    printf "found by Hello:   %7.1f ms, floor %d ms, ratio %.3f\n", h, hf, h / hf
    printf "found by sweep 1: %7.1f ms, floor %d ms (800 ms Hello + %d x 450 ms), ratio %.3f\n", s, sf, r, s / sf
    printf "goal: ratio <= 1.15\n"
  }'

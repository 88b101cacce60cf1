# Sourced by the test-network scripts (bash): their checks, and fake units
# started in the units' namespaces.

failures=0
# check WHAT EXPECTED GOT. A script whose values run long (a search plan holds
# hundreds of addresses) sets check_cut to show only that many characters.
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1" >&2
    echo "  expected: ${2:0:${check_cut:-${#2}}}" >&2
    echo "  got:      ${3:0:${check_cut:-${#3}}}" >&2
    failures=$((failures + 1))
  fi
}

# refused WHAT COMMAND...: the guards must exit 3 and print nothing.
refused() {
  local what=$1 out rc=0
  shift
  out=$("$@" 2>/dev/null) || rc=$?
  check "$what: refused" "3 " "$rc $out"
}

# The script's last line: it fails if any check did.
finish_checks() {
  if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
}

# start_unit N [netns_unit options]: $build/netns_unit on unit N's first
# address, in unit N's namespace, with its output in $work/unitN and its pid in
# $unit_pid. Returns once it says it is ready; fails, saying so, if it has not
# within 5 s.
start_unit() {
  local n=$1 ns addr
  shift
  ns="TESTNET_UNIT${n}_NS" addr="TESTNET_UNIT${n}_ADDR"
  ip netns exec "${!ns}" "$build/netns_unit" --host "${!addr}" "$@" >"$work/unit$n" 2>&1 &
  unit_pid=$!
  for _ in $(seq 100); do
    grep -q '^ready' "$work/unit$n" && return 0
    sleep 0.05
  done
  echo "unit $n did not start: $(cat "$work/unit$n")" >&2
  return 1
}

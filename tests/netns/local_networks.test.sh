#!/usr/bin/env bash
# ctest-label: netns discovery
# The machine's networks and the search plan read from real interfaces, in a
# test network built for the purpose: they must be exactly the test
# network's. plan_probe refuses to read anything outside that network, and
# that refusal is checked too.
# Usage: bash tests/netns/local_networks.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$(realpath "$0")")/checks.sh"

if [ "${1:-}" = --inside ]; then
  # Run by the harness, inside the program's namespace.
  step=$2 probe=$3
  case "$step" in
    keep-rules)
      # A second interface on the test /24, carrying addresses that must all
      # be dropped but one, and an interface that is up but not running.
      ip link add side0 type veth peer name side1
      for a in 10.231.0.3/24 169.254.7.7/16 203.0.113.2/24 172.32.0.5/16 10.78.0.2/31 \
               10.79.0.2/32 10.76.0.2/7 192.168.50.5/8 192.168.60.5/16; do
        ip addr add "$a" dev side0
        TESTNET_ALLOWED+=" $a"
      done
      ip link set side1 up
      ip link set side0 up
      ip link add dead0 type veth peer name dead1
      ip addr add 10.77.0.2/24 dev dead0
      TESTNET_ALLOWED+=" 10.77.0.2/24"
      ip link set dead0 up
      for _ in $(seq 50); do
        ip -o link show dev side0 | grep -q 'state UP' && break
        sleep 0.1
      done
      export TESTNET_ALLOWED
      exec "$probe" --networks
      ;;
    stranger)
      # An address the test did not declare: the probe must refuse.
      ip link add odd0 type veth peer name odd1
      ip addr add 10.99.0.1/24 dev odd0
      ip link set odd1 up
      ip link set odd0 up
      exec "$probe"
      ;;
    wrong-namespace)
      exec ip netns exec "$TESTNET_UNIT1_NS" "$probe"
      ;;
  esac
  echo "unknown step $step" >&2
  exit 2
fi

build_dir="${1:?usage: local_networks.test.sh BUILD_DIR SOURCE_DIR}"
source_dir="${2:?usage: local_networks.test.sh BUILD_DIR SOURCE_DIR}"
probe="$build_dir/plan_probe"
testnet="$source_dir/tests/netns/testnet"
self="$(realpath "$0")"
[ -x "$probe" ] || { echo "local_networks.test.sh: $probe is not built" >&2; exit 1; }

check_cut=600

# "P.FIRST:80",... up to "P.LAST:80"
hosts() {
  local i out=()
  for ((i = $2; i <= $3; i++)); do out+=("\"$1.$i:80\""); done
  local IFS=,
  echo "${out[*]}"
}

# The test /24 alone.
expected="{\"broadcasts\":[\"255.255.255.255:1956\",\"10.231.0.255:1956\"],"
expected+="\"near\":[$(hosts 10.231.0 1 254)],\"far\":[],"
expected+="\"networks\":[\"10.231.0.0/24\"],\"port\":80}"
check "plan of the test /24" "$expected" "$(bash "$testnet" -- "$probe" 80)"

# With the /16 beside it: its own block near, four blocks far.
expected="{\"broadcasts\":[\"255.255.255.255:1956\",\"10.231.0.255:1956\",\"10.232.255.255:1956\"],"
expected+="\"near\":[$(hosts 10.231.0 1 254),$(hosts 10.232.5 0 255)],"
expected+="\"far\":[$(hosts 10.232.4 0 255),$(hosts 10.232.6 0 255),$(hosts 10.232.3 0 255),$(hosts 10.232.7 0 255)],"
expected+="\"networks\":[\"10.231.0.0/24\",\"10.232.0.0/16\"],\"port\":80}"
check "plan of the test /24 and /16" "$expected" "$(bash "$testnet" --wide -- "$probe" 80)"

expected='[{"addr":"10.231.0.2","prefix":24,"cidr":"10.231.0.0/24"},'
expected+='{"addr":"10.232.5.2","prefix":16,"cidr":"10.232.0.0/16"},'
expected+='{"addr":"192.168.50.5","prefix":8,"cidr":"192.168.0.0/16"}]'
check "keep rules on real interfaces" "$expected" \
  "$(bash "$testnet" --wide -- bash "$self" --inside keep-rules "$probe")"

# The guard: each of these must exit 3 and print nothing.
refused "an undeclared address" bash "$testnet" -- bash "$self" --inside stranger "$probe"
refused "another namespace" bash "$testnet" -- bash "$self" --inside wrong-namespace "$probe"
refused "no test network named" bash "$testnet" -- env -u TESTNET_PROG_NS "$probe"

finish_checks

#!/usr/bin/env bash
# ctest-label: setup
# When the system's Node is older than the page needs, setup brings the
# pinned one from the npm registry into a folder of the build and the page's
# build puts it first on its path. Runs that path by asking for a Node newer
# than the system's; a second run finds it in place and fetches nothing.
# Usage: bash tests/setup/node.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source=$(cd "${2:?usage: node.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pinned=$(sed -n 's/^pinned=//p' "$source/scripts/setup_node")
have=$(node --version 2>/dev/null | sed 's/^v//' || true)
if [ "$(printf '%s\n' "$pinned" "${have:-0}" | sort -V | tail -1)" = "${have:-0}" ]; then
  echo "node.test.sh: skipped, the system's Node $have is not older than the pinned $pinned"
  exit 0
fi
folder="$scratch/build-node"

# Already new enough: nothing is said or fetched.
out=$(DORVANE_NODE_MIN=1.0 bash "$source/scripts/setup_node" "$folder")
[ -z "$out" ] || fail "a new enough Node still made setup say: $out"
[ ! -e "$folder" ] || fail "a new enough Node still made $folder"

# Too old: fetched, checked and unpacked, with a line for each step.
out=$(DORVANE_NODE_MIN="$pinned" bash "$source/scripts/setup_node" "$folder")
expected="setup: node $have is older than the page needs ($pinned); fetching Node $pinned (node-linux-"
[ "${out#"$expected"}" != "$out" ] || fail "unexpected lines: $out"
[ "$(printf '%s\n' "$out" | tail -1)" = "setup: the page is built with Node $pinned in $folder" ] ||
  fail "unexpected last line: $out"
[ "$("$folder/bin/node" --version)" = "v$pinned" ] || fail "$folder/bin/node is not Node $pinned"
echo "ok   an older Node brings the pinned one into the build's folder"

out=$(DORVANE_NODE_MIN="$pinned" bash "$source/scripts/setup_node" "$folder")
[ "$out" = "setup: node $have is older than the page needs ($pinned); the page is built with Node $pinned in $folder" ] ||
  fail "the second run said: $out"
echo "ok   a second run uses what is there"

# The page's build runs its tools with that Node first on the path.
cat >"$scratch/which.cmake" <<CMAKE
include("$source/cmake/page_node.cmake")
execute_process(COMMAND sh -c "node --version" OUTPUT_VARIABLE v OUTPUT_STRIP_TRAILING_WHITESPACE)
message(STATUS "tools see node \${v}")
CMAKE
out=$(cmake -DNODE_DIR="$folder" -P "$scratch/which.cmake")
[ "$out" = "-- Building the page with Node v$pinned from $folder
-- tools see node v$pinned" ] || fail "the page's build said: $out"
out=$(cmake -DNODE_DIR="$scratch/absent" -P "$scratch/which.cmake")
[ "$out" = "-- tools see node v$have" ] || fail "without the folder the page's build said: $out"
echo "ok   the page's build uses it, and the system's Node without it"

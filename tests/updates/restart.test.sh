#!/usr/bin/env bash
# ctest-label: updates
# The running program's own file is replaced by a signed package from a feed
# on loopback, and the program restarts into it: the package, a small script,
# leaves a marker naming how it was started. Runs inside a fresh network
# namespace with only loopback (../shared/tools/isolated).
# Usage: bash tests/updates/restart.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: restart.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: restart.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

if [ "${DORVANE_RESTART_TEST_INSIDE:-}" != 1 ]; then
  isolated="$source/../shared/tools/isolated"
  [ -x "$isolated" ] || { echo "restart.test.sh: $isolated is missing" >&2; exit 1; }
  exec env DORVANE_RESTART_TEST_INSIDE=1 "$isolated" bash "$0" "$build" "$source"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/bin" "$scratch/data"
cp "$build/update_restart" "$scratch/bin/dorvane"
chmod 0751 "$scratch/bin/dorvane"
cat >"$scratch/package.sh" <<SCRIPT
#!/bin/sh
printf 'new version started: %s\n' "\$*" >"$scratch/marker"
SCRIPT

"$scratch/bin/dorvane" "$scratch/data" "$scratch/package.sh" || fail "the update did not restart into the package"

[ -f "$scratch/marker" ] || fail "the package never ran"
[ "$(cat "$scratch/marker")" = "new version started: restarted" ] || fail "marker: $(cat "$scratch/marker")"
cmp -s "$scratch/bin/dorvane" "$scratch/package.sh" || fail "the program's file is not the package"
[ "$(stat -c %a "$scratch/bin/dorvane")" = 751 ] || fail "mode $(stat -c %a "$scratch/bin/dorvane")"
[ "$(ls "$scratch/bin")" = dorvane ] || fail "left beside the program: $(ls "$scratch/bin")"
[ "$(cat "$scratch/data/update-attempt")" = "1.0.0-beta.5 1.0.1" ] || fail "note: $(cat "$scratch/data/update-attempt")"
echo "restart.test.sh: the package replaced the program and ran"

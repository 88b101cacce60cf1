#!/usr/bin/env bash
# ctest-label: ui
# ctest-lock: ui_dist
# Builds the embedded page and runs its unit and browser tests.
# Usage: bash tests/ui/ui.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build_dir="${1:?usage: ui.test.sh BUILD_DIR SOURCE_DIR}"
source_dir="${2:?usage: ui.test.sh BUILD_DIR SOURCE_DIR}"
# The browser tests leave their screenshots beside the build.
mkdir -p "$build_dir/ui-shots"
export UI_SHOTS
UI_SHOTS=$(cd "$build_dir/ui-shots" && pwd)
cd "$source_dir/ui"
# The Node that scripts/setup_node brought when the system's is too old.
if [ -x "$source_dir/build-node/bin/node" ]; then export PATH="$source_dir/build-node/bin:$PATH"; fi

for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "ui.test.sh: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
if [ -z "${CHROMIUM_PATH:-}" ] && ! command -v chromium >/dev/null; then
  echo "ui.test.sh: chromium is missing (run scripts/setup)" >&2
  exit 1
fi

# npm keeps its own copy of the lock file inside node_modules; an install older
# than the project's lock file is stale.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund </dev/null
fi

npm run typecheck </dev/null
npm run build </dev/null
npm run build:kit </dev/null
npm test </dev/null
npm run test:browser </dev/null

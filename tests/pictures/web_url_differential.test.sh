#!/usr/bin/env bash
# ctest-label: web
# The picture rules' URL reading held against Node's WHATWG URL class on the
# web_url fuzz corpus and on seeded made-up addresses: fails when ours lets
# a URL through whose host Node reads differently, or that Node reads as no
# URL. Reads only; nothing connects anywhere.
# Usage: bash tests/pictures/web_url_differential.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "${1:?usage: web_url_differential.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: web_url_differential.test.sh BUILD_DIR SOURCE_DIR}" && pwd)

reader="$build/web_url_reading"
[ -x "$reader" ] || { echo "web_url_differential.test.sh: $reader is not built" >&2; exit 1; }
# The Node the page is built with: the pinned one when setup brought it.
node=node
[ -x "$source/build-node/bin/node" ] && node="$source/build-node/bin/node"
command -v "$node" >/dev/null || { echo "web_url_differential.test.sh: node is missing (run scripts/setup)" >&2; exit 1; }
exec "$node" "$source/tests/pictures/web_url_differential.mjs" "$reader" "$source/fuzz/corpus/web_url" 37 40000

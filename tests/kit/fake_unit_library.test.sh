#!/usr/bin/env bash
# ctest-label: bseries
# The standalone fake unit as a B-series unit with a library file, on
# loopback: it answers under the CGI it was given, lists and searches the
# file's library, keeps its playlist changes, and refuses a library file it
# cannot read.
# Usage: bash tests/kit/fake_unit_library.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: fake_unit_library.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
scratch=$(mktemp -d)
unit_pid=
cleanup() {
  if [ -n "$unit_pid" ]; then kill "$unit_pid" 2>/dev/null || true; wait "$unit_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$scratch/library.json" <<'JSON'
{
  "artists": [{"name": "ABBA"}],
  "albums": [{"name": "Gold", "artist": "ABBA", "length": 2}, {"name": "Arrival", "artist": "ABBA"}],
  "tracks": [{"name": "Dancing Queen", "album": 1000001, "artist": "ABBA"}, {"name": "Lost", "album": 1000001, "unreadable": true}],
  "playlists": [{"name": "Road Trip", "tracks": [2000001]}],
  "presets": [{"id": 6000005, "name": "BBC"}, "Jazz FM"],
  "shape": "object"
}
JSON

start_unit() {
  "$build/fake_unit" 0 "$@" >"$scratch/unit.out" 2>"$scratch/unit.err" &
  unit_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening on ' "$scratch/unit.out" 2>/dev/null && break
    kill -0 "$unit_pid" 2>/dev/null || break
    sleep 0.05
  done
}

start_unit --b-series b2gci.fcgi --library "$scratch/library.json"
address=$(sed -n 's/^listening on //p' "$scratch/unit.out")
[ -n "$address" ] || fail "the fake unit did not start: $(cat "$scratch/unit.err")"

get() { curl -sS --noproxy '*' "$@"; }
expect() {  # TARGET REPLY
  local got
  got=$(get "http://$address/$1")
  [ "$got" = "$2" ] || fail "$1 answered $got"
}

expect 'b2gci.fcgi?listalbum&id=1000001&time=1' \
  '{"total":2,"items":[{"id":2000001,"track":"Dancing Queen","artist":"ABBA","album":"Gold"},{"id":2000002}]}'
expect 'b2gci.fcgi?listartist&id=3000001&time=1' \
  '{"total":2,"items":[{"id":1000001,"album":"Gold","artist":"ABBA","length":2},{"id":1000002,"album":"Arrival","artist":"ABBA"}]}'
expect 'b2gci.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=1&count=5&time=1&string=' \
  '{"total":2,"items":[{"id":1000002,"album":"Arrival","artist":"ABBA"}]}'
expect 'b2gci.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=0&count=5&time=1&string=%41' \
  '{"total":1,"items":[{"id":1000002,"album":"Arrival","artist":"ABBA"}]}'
expect 'b2gci.fcgi?listplaylists&time=1' '{"total":1,"items":[{"id":4000001,"name":"Road Trip","length":1}]}'
# The playlist changes stick; positions count from 0, playlists by number.
expect 'b2gci.fcgi?newPlaylist&time=1&name=Night%20Drive' '{}'
expect 'b2gci.fcgi?addIdToPlaylist&id=2000002&playlist=2&index=0&time=1' '{}'
expect 'b2gci.fcgi?deletePlaylistIndex&playlist=1&index=0&time=1' '{}'
expect 'b2gci.fcgi?listplaylists&time=1' \
  '{"total":2,"items":[{"id":4000001,"name":"Road Trip","length":0},{"id":4000002,"name":"Night Drive","length":1}]}'
expect 'b2gci.fcgi?listplaylist&id=4000002&time=1' '{"total":1,"items":[{"id":2000002}]}'
expect 'b2gci.fcgi?getPresets&time=1' '{"total":2,"items":[{"id":6000005,"name":"BBC"},"Jazz FM"]}'
[ "$(get "http://$address/b2gci.fcgi?status&time=1" | head -c 19)" = '{"source":"library"' ] || fail "the B-series status"
[ "$(get -o /dev/null -w '%{http_code}' "http://$address/getStatus")" = 404 ] || fail "a B-series unit has no getStatus"
kill "$unit_pid"; wait "$unit_pid" 2>/dev/null || true; unit_pid=

echo '{"albums": [{"name": 5}]}' >"$scratch/bad.json"
if "$build/fake_unit" 0 --library "$scratch/bad.json" >"$scratch/bad.out" 2>"$scratch/bad.err"; then
  fail "a library with a numeric name was taken"
fi
grep -q "bad.json" "$scratch/bad.err" || fail "the refusal names the file: $(cat "$scratch/bad.err")"
echo "fake unit library: all passed"

#!/usr/bin/env bash
# ctest-label: settings
# The standalone fake unit with a routes file and a request log, on loopback:
# the routes answer what the file says, byte for byte, the generic settings
# keep what was posted, other targets answer "OK", and the log holds one line
# per request as it came, with its time.
# Usage: bash tests/kit/fake_unit_program.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: fake_unit_program.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
scratch=$(mktemp -d)
unit_pid=
cleanup() {
  if [ -n "$unit_pid" ]; then kill "$unit_pid" 2>/dev/null || true; wait "$unit_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '\x89PNG\r\n\x1a\n\x00\xff\xfe\x00' >"$scratch/cover.png"
cat >"$scratch/routes.json" <<'JSON'
{
  "/getTracks": {"json": ["One", {"title": "Two"}]},
  "/art/My%20Album.png": {"bodyFile": "cover.png", "headers": [["Content-Type", "image/png"], ["X-Twice", "a"], ["X-Twice", "b"]]},
  "/teapot": {"status": 418, "headers": {"Content-Type": "text/plain"}, "body": "short and stout"},
  "/getGenericSettings": {"genericSettings": {"b": {"value": 1, "max": 5}, "a": {"value": 2}}}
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

started=$(date +%s%3N)
start_unit --routes "$scratch/routes.json" --log "$scratch/requests.jsonl"
address=$(sed -n 's/^listening on //p' "$scratch/unit.out")
[ -n "$address" ] || fail "the fake unit did not start: $(cat "$scratch/unit.err")"

# Only the Host header goes out, so the log lines are known in full.
get() { curl -sS --noproxy '*' -H 'User-Agent:' -H 'Accept:' "$@"; }

[ "$(get "http://$address/getTracks")" = '["One",{"title":"Two"}]' ] || fail "getTracks"
get -o "$scratch/got.png" -D "$scratch/got.head" "http://$address/art/My%20Album.png"
cmp "$scratch/cover.png" "$scratch/got.png" || fail "the picture's bytes changed"
grep -q '^Content-Type: image/png' "$scratch/got.head" || fail "the picture's type"
[ "$(grep -c '^X-Twice: ' "$scratch/got.head")" = 2 ] || fail "a repeated header"
[ "$(get -o /dev/null -w '%{http_code}' "http://$address/teapot")" = 418 ] || fail "a status of the file"
[ "$(get "http://$address/teapot")" = "short and stout" ] || fail "a text body"
[ "$(get "http://$address/nowhere")" = OK ] || fail "an unknown target"
[ "$(get "http://$address/getStatus" | head -c 11)" = '{"version":' ] || fail "the built-in status"

# The settings keep the unit's order and take what is posted.
[ "$(get "http://$address/getGenericSettings")" = '{"b":{"value":1,"max":5},"a":{"value":2}}' ] || fail "settings"
get -H 'Content-Type: text/plain;charset=UTF-8' --data-binary '{"b":{"value":4,"max":5},"a":{"value":2}}' \
  "http://$address/setGenericSettings" >/dev/null
[ "$(get "http://$address/getGenericSettings")" = '{"b":{"value":4,"max":5},"a":{"value":2}}' ] || fail "settings kept"

host="[\"Host\",\"$address\"]"
cat >"$scratch/expected.jsonl" <<LOG
{"method":"GET","target":"/getTracks","headers":[$host],"body":""}
{"method":"GET","target":"/art/My%20Album.png","headers":[$host],"body":""}
{"method":"GET","target":"/teapot","headers":[$host],"body":""}
{"method":"GET","target":"/teapot","headers":[$host],"body":""}
{"method":"GET","target":"/nowhere","headers":[$host],"body":""}
{"method":"GET","target":"/getStatus","headers":[$host],"body":""}
{"method":"GET","target":"/getGenericSettings","headers":[$host],"body":""}
{"method":"POST","target":"/setGenericSettings","headers":[$host,["Content-Type","text/plain;charset=UTF-8"],["Content-Length","41"]],"body":"{\"b\":{\"value\":4,\"max\":5},\"a\":{\"value\":2}}"}
{"method":"GET","target":"/getGenericSettings","headers":[$host],"body":""}
LOG
sed 's/^{"at":[0-9]*,/{/' "$scratch/requests.jsonl" >"$scratch/untimed.jsonl"
diff "$scratch/expected.jsonl" "$scratch/untimed.jsonl" || fail "the request log"
ended=$(date +%s%3N)
previous=$started
for at in $(sed -n 's/^{"at":\([0-9]*\),.*/\1/p' "$scratch/requests.jsonl"); do
  [ "$at" -ge "$previous" ] && [ "$at" -le "$ended" ] || fail "a request's time $at is not in order"
  previous=$at
done
[ "$(grep -c '^{"at":' "$scratch/requests.jsonl")" = 9 ] || fail "a line without its time"

kill "$unit_pid"; wait "$unit_pid" 2>/dev/null || true; unit_pid=

# A routes file with a fault stops the unit before it listens, naming it.
printf '{"/x": {"body": "a", "json": 1}}' >"$scratch/bad.json"
start_unit --routes "$scratch/bad.json"
status=0; wait "$unit_pid" || status=$?; unit_pid=
[ "$status" = 2 ] || fail "a bad routes file gave exit status $status"
grep -q '^fake_unit: .*bad.json: /x: a reply has more than one body$' "$scratch/unit.err" || fail "$(cat "$scratch/unit.err")"
! grep -q '^listening on ' "$scratch/unit.out" || fail "listened with a bad routes file"
echo "fake unit program: ok"

#!/usr/bin/env bash
# ctest-label: shell
# The context generator on a small page: inline scripts, and only they, get
# their hashes into the table, and a page without its entry file fails the
# build instead of giving a program that cannot show anything.
# Usage: bash tests/shell/embed.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "${1:?usage: embed.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source=$(cd "${2:?usage: embed.test.sh BUILD_DIR SOURCE_DIR}" && pwd)
embed="$build/dorvane_embed"
if [ ! -x "$embed" ]; then
  echo "embed.test.sh: skipped, the desktop program is not built in $build"
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/dist/sub"
inline_one='window.a = 1;'
inline_two='
  console.log("two");
'
{
  echo '<!doctype html><html><head>'
  echo '<script src="/app.js"></script>'
  echo "<SCRIPT type=\"module\">$inline_one</SCRIPT>"
  printf '<script\n  src="/other.js"></script>\n'
  echo "<script>$inline_two</script>"
  echo '</head><body></body></html>'
} >"$scratch/dist/index.html"
printf 'console.log(1)\n' >"$scratch/dist/app.js"
printf '<p>no scripts</p>\n' >"$scratch/dist/sub/page.html"

hash() { printf '%s' "$1" | node -e '
  let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () =>
    process.stdout.write("sha256-" + require("crypto").createHash("sha256").update(s).digest("base64")))'; }
one=$(hash "$inline_one")
two=$(hash "$inline_two")

run() { "$embed" --dist "$scratch/dist" --context "$source/config/context.json" \
          --capability "$source/config/capability.json" --out "$scratch/out.cpp"; }
run || fail "the generator failed on a good page"
hashes=$(grep -o '"sha256-[^"]*"' "$scratch/out.cpp" | tr -d '"')
[ "$hashes" = "$(printf '%s\n%s' "$one" "$two")" ] \
  || fail "expected the two inline scripts' hashes in page order, got: $hashes"
# index.html holds hashes 0 and 1; the script-less page none.
grep -q '{"/index.html"sv, [0-9]*, [0-9]*, [0-9]*, 0, 2},' "$scratch/out.cpp" || fail "index.html does not name its two hashes"
grep -q '{"/sub/page.html"sv, [0-9]*, [0-9]*, [0-9]*, 2, 0},' "$scratch/out.cpp" || fail "sub/page.html names hashes"
echo "ok   inline scripts are hashed, external ones are not"

rm "$scratch/dist/index.html" "$scratch/out.cpp"
if run 2>"$scratch/err"; then fail "a page without /index.html was embedded"; fi
grep -q "no entry /index.html" "$scratch/err" || fail "unexpected message: $(cat "$scratch/err")"
[ ! -e "$scratch/out.cpp" ] || fail "a failed run left a source behind"
echo "ok   a page without its entry file fails the build"

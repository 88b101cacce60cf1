#!/usr/bin/env bash
# ctest-label: downloads
# The real program's file dialogs: GTK's native chooser goes through the
# desktop's file-chooser portal (GTK_USE_PORTAL=1), here a fake one on the
# test's own session bus; a folder picked there takes a download from a fake
# unit on loopback. Runs inside a fresh network namespace with nothing but
# loopback, with its own X server and session bus.
# Usage: bash tests/shell/dialogs.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/kit/window_prologue.sh"
window_prologue "$@" --built "dorvane" --tools "WebKitWebDriver node"

folder="$scratch/Picked Folder"
mkdir -p "$folder"

/usr/bin/python3 "$source/tests/kit/fake_portal.py" serve "$folder" "$scratch/portal.log" &
pids+=($!)
within 300 gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
  || fail "the fake portal did not come on the bus"

printf '{"/sdcard/Music/song.mp3": {"body": "the song bytes"}}' >"$scratch/routes.json"
start_unit "$scratch/unit.log" 0 --routes "$scratch/routes.json"

# The driver hands its environment on to the program it starts.
export HELIX_ADDRESS=$UNIT_ADDRESS GTK_USE_PORTAL=1
port=4464
start_driver $port

node "$source/tests/shell/dialogs.mjs" $port "$build/dorvane" "$folder" || fail "the dialogs of the program"
[ "$(cat "$folder/Album/song.mp3")" = "the song bytes" ] || fail "the downloaded file does not hold the unit's bytes"
echo "ok   the file holds the unit's bytes"
[ "$(ls -A "$folder/Album")" = "song.mp3" ] || fail "more than the one file below the folder: $(ls -A "$folder/Album")"
printf 'OpenFile\t\t1\nSaveFile\tsong.mp3\t0\n' | cmp -s - "$scratch/portal.log" \
  || fail "the portal was asked otherwise: $(cat "$scratch/portal.log")"
echo "ok   the portal was asked for a folder, then to save song.mp3"

# The start every real-window test shares (tests/shell/*.test.sh,
# tests/pictures/*.test.sh), sourced, so that a fix to it is made once. The
# program only ever runs inside a fresh network namespace with nothing but
# loopback (../shared/tools/isolated), with X servers, a session bus and home
# folders of its own there; ports inside the namespace are the test's alone.
# The X servers also get a mount namespace with their own /tmp/.X11-unix and
# /var/lib/xkb: Xvfb takes the first display whose abstract socket (one per
# network namespace) is free, so without them runs side by side would take
# the same number and clash on its socket file and compiled keymap.
#
#   set -euo pipefail
#   source "$(dirname "$0")/kit/window_prologue.sh"   # tests/pictures: .../../shell/kit/...
#   window_prologue "$@" --built "dorvane fake_unit" --tools "WebKitWebDriver node"
#
# window_prologue BUILD_DIR SOURCE_DIR [--built "PROGRAM..."] [--tools "TOOL..."] [--screens "WxHxD..."]
#   Outside the namespace: skips the test (exit 0) when a PROGRAM is not built
#   in BUILD_DIR, fails when a TOOL is missing, then, inside the namespace,
#   starts one X server per screen (one of 1280x900x24 unless --screens), each
#   on a free display, and runs the calling script again under its own session
#   bus, with DISPLAY on the first screen and MORE_DISPLAYS (":N ...") naming
#   the others; it does not return there. Everything runs in the C.UTF-8
#   locale, so texts beyond ASCII (gdbus's "…") read the same on a machine
#   with no locale set. Inside: sets `build`,
#   `source`, `scratch` (removed at exit), `pids` (killed at exit), HOME and
#   the XDG folders below scratch, ASAN_OPTIONS without leak checks (GTK and
#   GLib keep memory for the life of the process by design), DRIVE_MODULE (the
#   WebDriver client tests/shell/drive.mjs, for scripts the test writes), and returns.
#
# Helpers for the test:
#   fail TEXT             prints FAIL: TEXT and ends the test (redefine it to say more)
#   ok TEXT               prints ok   TEXT
#   within TENTHS CMD...  runs CMD until it succeeds, for up to TENTHS tenths of a second
#   window_manager LOG    openbox on $DISPLAY (name openbox and xprop in --tools), waited for
#   record_links          the desktop's handler for https links notes each link in $OPENED
#   start_driver PORT [NAME=VALUE...]  WebKitWebDriver on PORT, its log in $scratch/driver-PORT.log;
#                         NAME=VALUE go into its environment, which it hands on to the program
#   keep_shots FILE...    screenshots the test took in $scratch, each checked not empty, moved
#                         into BUILD_DIR whole (so runs side by side never see half of another's)
#   start_unit OUT ARG... the fake unit with ARGs, its output in OUT, waited for:
#                         UNIT_PID, UNIT_ADDRESS (127.0.0.1:PORT) and UNIT_PORT

fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok   $*"; }
within() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  "$@" >/dev/null 2>&1
}

# One X server on a free display: ":N" in X_DISPLAY, its pid in X_PID.
# Xvfb picks the display and writes its number, then the line's end, once it
# takes connections; the file is read only when the whole line is there (a
# pipe closed after the digits would kill the server on its second write).
x_server() {
  local screen=$1 log=$2 number=
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fd_file" >"$log" 2>&1 &
  X_PID=$!
  for _ in $(seq 600); do
    # `read` fails until the line's end has been written.
    if read -r number <"$fd_file"; then break; fi
    number=
    kill -0 "$X_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$fd_file"
  [ -n "$number" ] || { echo "FAIL: the X server did not start: $(tail -5 "$log")" >&2; return 1; }
  X_DISPLAY=:$number
}

managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
window_manager() {
  openbox >"$1" 2>&1 &
  pids+=($!)
  within 300 managed \
    || fail "the window manager did not start: $(tail -5 "$1")"
}

record_links() {
  export OPENED="$scratch/opened.txt"
  : >"$OPENED"
  cat >"$scratch/opener.sh" <<'SH'
#!/bin/sh
printf '%s\n' "$1" >>"$OPENED"
SH
  chmod +x "$scratch/opener.sh"
  mkdir -p "$XDG_DATA_HOME/applications"
  cat >"$XDG_DATA_HOME/applications/dorvane-test-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Link recorder
Exec=$scratch/opener.sh %u
MimeType=x-scheme-handler/https;
NoDisplay=true
DESKTOP
  printf '[Default Applications]\nx-scheme-handler/https=dorvane-test-opener.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
}

start_driver() {
  local port=$1; shift
  env "$@" WebKitWebDriver --port="$port" >"$scratch/driver-$port.log" 2>&1 &
  pids+=($!)
}

keep_shots() {
  local f
  for f; do
    [ -s "$scratch/$f" ] || fail "no screenshot $f"
    mv -f "$scratch/$f" "$build/$f"
  done
}

start_unit() {
  local out=$1; shift
  "$build/fake_unit" "$@" >"$out" 2>&1 &
  UNIT_PID=$!
  pids+=($UNIT_PID)
  within 300 grep -q '^listening on' "$out" || fail "the fake unit did not start: $(cat "$out")"
  UNIT_ADDRESS=$(sed -n 's/^listening on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$out")
  UNIT_PORT=${UNIT_ADDRESS##*:}
  [ -n "$UNIT_ADDRESS" ] || fail "no address from the fake unit: $(cat "$out")"
}

window_prologue() {
  local name built="" tools="" screens=1280x900x24
  name=$(basename "$0")
  export LC_ALL=C.UTF-8
  build=$(cd "${1:?usage: $name BUILD_DIR SOURCE_DIR}" && pwd)
  source=$(cd "${2:?usage: $name BUILD_DIR SOURCE_DIR}" && pwd)
  shift 2
  while [ "$#" -gt 0 ]; do
    case "$1" in
      --built) built=$2 ;;
      --tools) tools=$2 ;;
      --screens) screens=$2 ;;
      *) echo "$name: window_prologue: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
  done

  case "${DORVANE_WINDOW_STAGE:-}" in
    "")
      local program tool
      for program in $built; do
        if [ ! -x "$build/$program" ]; then
          echo "$name: skipped, the desktop program is not built in $build"
          exit 0
        fi
      done
      for tool in Xvfb dbus-run-session $tools; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing (run scripts/setup)" >&2; exit 1; }
      done
      local isolated="$source/../shared/tools/isolated"
      [ -x "$isolated" ] || { echo "$name: $isolated is missing" >&2; exit 1; }
      exec env DORVANE_WINDOW_STAGE=display DORVANE_WINDOW_SCREENS="$screens" \
        "$isolated" unshare --mount --propagation private -- bash "$0" "$build" "$source"
      ;;
    display)
      local screen status=0 displays=()
      mount -t tmpfs -o mode=1777 x11 /tmp/.X11-unix
      mount -t tmpfs x11 /var/lib/xkb
      X_LOGS=$(mktemp -d)
      X_PIDS=()
      trap 'kill "${X_PIDS[@]}" 2>/dev/null; wait; rm -rf "$X_LOGS"' EXIT
      trap 'exit 143' TERM INT
      for screen in $DORVANE_WINDOW_SCREENS; do
        x_server "$screen" "$X_LOGS/${#displays[@]}.log" || exit 1
        X_PIDS+=("$X_PID")
        displays+=("$X_DISPLAY")
      done
      unset XAUTHORITY
      DISPLAY=${displays[0]} MORE_DISPLAYS="${displays[*]:1}" DORVANE_WINDOW_STAGE=inside \
        dbus-run-session -- bash "$0" "$build" "$source" || status=$?
      exit "$status"
      ;;
  esac

  scratch=$(mktemp -d)
  pids=()
  trap window_cleanup EXIT
  export HOME=$scratch/home
  export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
  export ASAN_OPTIONS=detect_leaks=0
  export DRIVE_MODULE=$source/tests/shell/drive.mjs
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
}

window_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The web views' own processes outlive the program by a moment and may
  # still be writing their caches.
  for _ in 1 2 3 4 5; do rm -rf "$scratch" 2>/dev/null && break; sleep 0.5; done
  return 0
}

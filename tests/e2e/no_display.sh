#!/usr/bin/env bash
# Without a display the window cannot open: a clear message and status 1,
# never an abort; the headless modes still play.
# Usage: no_display.sh VIDRO SOURCE_DIR
set -u
vidro="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'ab\n' >"$work/demo.esc"
cd "$work" || exit 1
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$vidro" "$@"; }

for args in "demo.esc" "" "--tick-ms=10 -- my demo.esc"; do
  # shellcheck disable=SC2086
  run $args >out 2>err
  status=$?
  [ "$status" -eq 1 ] || fail "'vidro $args' without a display: status $status, not 1"
  grep -q "no display" err || fail "'vidro $args' without a display says: $(cat err)"
  [ -s out ] && fail "'vidro $args' without a display wrote to standard output"
done

# Displays that only an attempt to connect can rule out: each gives the same
# message and status, never an abort.
free_display() {
  for n in $(seq 170 260); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then echo "$n"; return; fi
  done
}
stale=$(free_display)
python3 -c "import socket,sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])" \
  "/tmp/.X11-unix/X$stale" 2>/dev/null && trap 'rm -rf "$work" "/tmp/.X11-unix/X$stale"' EXIT
touch regular
cases=("DISPLAY=localhost:55" "DISPLAY=unix:55" "DISPLAY=no-such-host.invalid:0"
  "DISPLAY=:$stale" "QT_QPA_PLATFORM=xcb" "WAYLAND_DISPLAY=$work/regular")
# Qt's frame buffer platform starts without a frame buffer, with no screen.
[ -e /dev/fb0 ] || cases+=("QT_QPA_PLATFORM=linuxfb")
xvfb_pid=""
if command -v Xvfb >/dev/null; then
  server=$(free_display)
  Xvfb ":$server" -screen 0 320x200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$server" ] && break; sleep 0.05; done
  cases+=("DISPLAY=:$server.7")
fi
for setting in "${cases[@]}"; do
  timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$setting" "$vidro" demo.esc \
    >out 2>err
  status=$?
  [ "$status" -eq 1 ] || fail "$setting: status $status, not 1: $(cat err)"
  grep -q "no display" err || fail "$setting says: $(cat err)"
  grep -q "qt\.qpa" err && fail "$setting: Qt's warnings without --verbose: $(cat err)"
done
# Qt's own warnings only with --verbose.
env -u WAYLAND_DISPLAY DISPLAY=localhost:55 "$vidro" --verbose demo.esc >out 2>err
grep -q "qt\.qpa" err || fail "--verbose shows no Qt warning: $(cat err)"
[ -n "$xvfb_pid" ] && kill "$xvfb_pid"

# A display that goes away under the open window ends the player as a missing
# display does: one line that says so, status 1.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  dying=$(free_display)
  Xvfb ":$dying" -screen 0 320x200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  dying_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$dying" ] && break; sleep 0.05; done
  DISPLAY=":$dying" timeout 30 "$vidro" demo.esc >out 2>err &
  player=$!
  DISPLAY=":$dying" timeout 20 xdotool search --sync --onlyvisible --name VIDRO >/dev/null 2>&1 ||
    fail "the window did not open on :$dying"
  kill -KILL "$dying_pid"
  { wait "$dying_pid"; } 2>/dev/null
  wait "$player"
  status=$?
  [ "$status" -eq 1 ] || fail "the display went away: status $status, not 1: $(cat err)"
  # (A sanitized build's leak check may add its report of suppressions.)
  [ "$(head -1 err)" = "vidro: the display went away (the window system's connection broke)" ] ||
    fail "the display went away, and the player said: $(cat err)"
  rm -f "/tmp/.X11-unix/X$dying" "/tmp/.X$dying-lock"
fi

run --print demo.esc >out 2>err || fail "--print without a display: status $?"
[ "$(head -1 out)" = "ab" ] || fail "--print without a display printed: $(cat out)"

run --after 2 demo.esc >/dev/null 2>err
[ $? -eq 2 ] || fail "--after with the window is not bad usage"

[ "$failures" -eq 0 ] || exit 1
echo "no_display: passed"

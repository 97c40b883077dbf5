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

run --print demo.esc >out 2>err || fail "--print without a display: status $?"
[ "$(head -1 out)" = "ab" ] || fail "--print without a display printed: $(cat out)"

run --after 2 demo.esc >/dev/null 2>err
[ $? -eq 2 ] || fail "--after with the window is not bad usage"

[ "$failures" -eq 0 ] || exit 1
echo "no_display: passed"

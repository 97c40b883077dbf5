#!/usr/bin/env bash
# Installs what is missing, builds the player, and plays the bundled demo: in
# a window, or in this terminal when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --build
# Only the player: the tests and benchmarks are built by scripts/test.sh.
"$root/scripts/build.sh" "$root/build" -DBUILD_TESTING=OFF -DVIDRO_BENCH=OFF
vidro="$root/build/cli/vidro"
demo="$root/examples/demo.esc"

in_terminal() {
  if [ -t 0 ] && [ -t 1 ]; then
    echo "demo.sh: playing in this terminal instead (q quits)" >&2
    sleep 1
    exec "$vidro" --tty "$demo"
  fi
  echo "demo.sh: no terminal either; try '$vidro --print $demo'" >&2
  exit 1
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo.sh: no display" >&2
  in_terminal
fi
status=0
"$vidro" "$demo" || status=$?
# 1 from the window is a display it could not open (the demo itself is there).
if [ "$status" -eq 1 ]; then in_terminal; fi
echo "The player is $vidro; 'sudo cmake --install $root/build' puts vidro on the PATH."
exit "$status"

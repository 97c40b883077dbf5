#!/usr/bin/env bash
# CPU cost of playing the demo in the window at the default pace, under
# Xvfb: the user + system time of the vidro process over SECONDS (default
# 10) of playing, from /proc/PID/stat, divided by the wall time. The first
# second (start-up) is left out. The X server's share is shown beside it.
# Exits 1 when the player uses 5 % of one core or more, 2 when Xvfb or
# xdotool is missing.
#
#   bench/window_cpu.sh [SECONDS] [--pointer] [VIDRO OPTIONS...]
#
# --pointer moves the pointer over the window every 0.4 s, so that the
# status overlay shows all the time; options after it go to vidro (for
# example --no-overlay), to compare the overlay's cost.
set -euo pipefail
# shellcheck source=bench/perf_build.sh
source "$(dirname "$0")/perf_build.sh"
# shellcheck source=bench/xvfb_display.sh
source "$(dirname "$0")/xvfb_display.sh"
seconds="${1:-10}"
shift || true
pointer=0
if [ "${1:-}" = "--pointer" ]; then pointer=1; shift; fi
goal_percent=5
command -v xdotool >/dev/null || { echo "window_cpu: xdotool is missing" >&2; exit 2; }

perf_build vidro
build="$(cd "$build" && pwd)"
player_pid=""
mover_pid=""
cleanup() {
  if [ -n "$mover_pid" ]; then kill "$mover_pid" 2>/dev/null || true; fi
  if [ -n "$player_pid" ]; then kill "$player_pid" 2>/dev/null || true; fi
  stop_xvfb
}
trap cleanup EXIT
start_xvfb

# Clock ticks of user + system time of a process (fields 14 and 15).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_ns() { date +%s%N; }

cd "$root/examples"
"$build/cli/vidro" "$@" demo.esc >/dev/null 2>&1 &
player_pid=$!
sleep 1
kill -0 "$player_pid" 2>/dev/null || { echo "window_cpu: the player ended at start-up" >&2; exit 1; }
# The demo plays (an "Open error" box would cost next to nothing).
xdotool search --name '^VIDRO - DEMO\.ESC$' >/dev/null ||
  { echo "window_cpu: no window 'VIDRO - DEMO.ESC'" >&2; exit 1; }
if [ "$pointer" = 1 ]; then
  window="$(xdotool search --name '^VIDRO - DEMO\.ESC$' | head -1)"
  (while :; do
     for x in 100 140; do xdotool mousemove --window "$window" "$x" 100 >/dev/null 2>&1; sleep 0.4; done
   done) &
  mover_pid=$!
  sleep 0.5
fi
player_before="$(cpu_ticks "$player_pid")"
server_before="$(cpu_ticks "$xvfb_pid")"
wall_before="$(now_ns)"
sleep "$seconds"
kill -0 "$player_pid" 2>/dev/null || { echo "window_cpu: the player ended while measured" >&2; exit 1; }
player_after="$(cpu_ticks "$player_pid")"
server_after="$(cpu_ticks "$xvfb_pid")"
wall_after="$(now_ns)"

hz="$(getconf CLK_TCK)"
awk -v p="$((player_after - player_before))" -v s="$((server_after - server_before))" \
    -v w="$((wall_after - wall_before))" -v hz="$hz" -v g="$goal_percent" 'BEGIN {
  wall = w / 1e9
  player = 100 * p / hz / wall
  server = 100 * s / hz / wall
  printf "over %.1f s of playing: vidro %.2f %% of one core (goal < %d %%), Xvfb %.2f %%\n", wall, player, g, server
  exit !(player < g)
}'

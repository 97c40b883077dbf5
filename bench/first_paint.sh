#!/usr/bin/env bash
# Start to first paint of the window player on the demo under Xvfb: the
# median over RUNS starts (default 15) of the time from exec to the end of
# the first WM_PAINT (first_paint_probe.cpp says how). Exits 1 when the
# median is 150 ms or more, 2 when Xvfb is missing.
#
#   bench/first_paint.sh [RUNS]
set -euo pipefail
# shellcheck source=bench/perf_build.sh
source "$(dirname "$0")/perf_build.sh"
# shellcheck source=bench/xvfb_display.sh
source "$(dirname "$0")/xvfb_display.sh"
runs="${1:-15}"
goal_ms=150

perf_build first_paint_probe
build="$(cd "$build" && pwd)"
trap stop_xvfb EXIT
start_xvfb
# The demo by its bare name, from its folder, as the README plays it.
cd "$root/examples"
report="$("$build/bench/first_paint_probe" --runs "$runs" demo.esc)"
echo "$report"
median="$(echo "$report" | sed -n 's/^median.*first paint \([0-9.]*\) ms$/\1/p')"
echo "start to first paint: median $median ms (goal < $goal_ms ms)"
awk -v m="$median" -v g="$goal_ms" 'BEGIN { exit !(m < g) }'

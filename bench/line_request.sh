#!/usr/bin/env bash
# The median line request (read, interpret, draw, and the repaint a scroll
# asks for) of the demo on a shown window: qt_line_bench on Qt's offscreen
# platform, or under Xvfb with --xvfb. Exits 1 when the median is above
# 200 us, 2 when Google Benchmark (so qt_line_bench) or Xvfb is missing.
#
#   bench/line_request.sh [--xvfb]
set -euo pipefail
# shellcheck source=bench/perf_build.sh
source "$(dirname "$0")/perf_build.sh"
goal_us=200

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target help | grep qt_line_bench >/dev/null ||
  { echo "line_request: qt_line_bench is not built (Google Benchmark or Qt missing)" >&2; exit 2; }
perf_build qt_line_bench
if [ "${1:-}" = "--xvfb" ]; then
  # shellcheck source=bench/xvfb_display.sh
  source "$(dirname "$0")/xvfb_display.sh"
  trap stop_xvfb EXIT
  start_xvfb
  export QT_QPA_PLATFORM=xcb
fi
report="$("$build/bench/qt_line_bench" 2>/dev/null)"
echo "$report" | grep BM_
median="$(echo "$report" | sed -n 's/.*median_us=\([0-9.]*\).*/\1/p')"
[ -n "$median" ] || { echo "line_request: no median in the benchmark's report" >&2; exit 1; }
echo "line request: median $median us (goal <= $goal_us us)"
awk -v m="$median" -v g="$goal_us" 'BEGIN { exit !(m <= g) }'

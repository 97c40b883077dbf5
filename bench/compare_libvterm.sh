#!/usr/bin/env bash
# Times "vidro --dump" against libvterm playing the same synthetic animation
# (bench/libvterm_driver: a 25 x 80 vterm with a screen, fed the file in
# 64 KB pieces, its screen printed at the end). The two run in turn, ROUNDS
# times, and the medians of their CPU times are compared. Exits 1 when vidro
# is less than 6 times as fast.
#
#   bench/compare_libvterm.sh [SIZE] [ROUNDS]     default 16M and 7 rounds
#   bench/compare_libvterm.sh --instructions [SIZE]
#
# With --instructions both whole runs are counted under callgrind instead
# (default 4M), which gives the same figures on every run and machine load.
set -euo pipefail
count=0
if [ "${1:-}" = "--instructions" ]; then
  count=1
  shift
fi
# shellcheck source=bench/perf_build.sh
source "$(dirname "$0")/perf_build.sh"
size="${1:-$([ "$count" = 1 ] && echo 4M || echo 16M)}"
rounds="${2:-7}"
goal=6

pkg-config --exists vterm || { echo "compare_libvterm: libvterm-dev is not installed" >&2; exit 2; }
perf_build vidro generate_animation libvterm_driver
vidro="$build/cli/vidro"
vterm="$build/bench/libvterm_driver"

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
file="$dir/animation.esc"
"$build/bench/generate_animation" --seed 1 "$size" "$file"
bytes="$(stat -c %s "$file")"

if [ "$count" = 1 ]; then
  command -v valgrind >/dev/null || { echo "compare_libvterm: valgrind is not installed" >&2; exit 2; }
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.out" "$@" >/dev/null 2>&1
    awk '/^totals:/ { print $2; exit }' "$dir/callgrind.out"
  }
  a="$(instructions "$vidro" --dump "$file")"
  b="$(instructions "$vterm" "$file")"
  awk -v a="$a" -v b="$b" -v bytes="$bytes" 'BEGIN {
    printf "instructions for %.0f bytes, whole runs\n", bytes
    printf "  vidro --dump     %11.0f  %6.1f per byte\n", a, a / bytes
    printf "  libvterm driver  %11.0f  %6.1f per byte\n", b, b / bytes
    printf "vidro executes %.2f times fewer instructions\n", b / a
  }'
  exit 0
fi

# CPU milliseconds (user + system) of one run, its output discarded. CPU
# time is the work done; wall time on a shared machine mostly measures the
# neighbours.
run_ms() {
  local TIMEFORMAT='%3U %3S' times
  times="$({ time "$@" >/dev/null; } 2>&1)"
  awk '{ printf "%d\n", ($1 + $2) * 1000 }' <<<"$times"
}

"$vidro" --dump "$file" >/dev/null  # warm the page cache
: >"$dir/vidro.ms"
: >"$dir/vterm.ms"
for ((i = 0; i < rounds; ++i)); do
  run_ms "$vidro" --dump "$file" >>"$dir/vidro.ms"
  run_ms "$vterm" "$file" >>"$dir/vterm.ms"
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fastest() { sort -n "$1" | head -n 1; }
awk -v a="$(median "$dir/vidro.ms")" -v b="$(median "$dir/vterm.ms")" \
  -v fa="$(fastest "$dir/vidro.ms")" -v fb="$(fastest "$dir/vterm.ms")" \
  -v bytes="$bytes" -v goal="$goal" -v rounds="$rounds" 'BEGIN {
  mb = bytes / 1048576
  if (a < 1) a = 1
  if (fa < 1) fa = 1
  printf "%.0f MB, CPU time of %d rounds: median (fastest)\n", mb, rounds
  printf "  vidro --dump     %6.0f ms (%4.0f)  %6.1f MB/s\n", a, fa, mb / (a / 1000)
  printf "  libvterm driver  %6.0f ms (%4.0f)  %6.1f MB/s\n", b, fb, mb / (b / 1000)
  ratio = b / a
  printf "vidro is %.2f times as fast as libvterm (fastest runs: %.2f; goal >= %d on the medians)\n", ratio, fb / fa, goal
  exit ratio >= goal ? 0 : 1
}'

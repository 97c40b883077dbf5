#!/usr/bin/env bash
# Peak resident memory of "vidro --dump" on a small and a large synthetic
# animation: memory must not grow with the file. Exits 1 when the large
# file's peak is more than 2 MB above the small one's.
#
#   bench/peak_rss.sh [SMALL] [LARGE]     default 1M and 128M
set -euo pipefail
# shellcheck source=bench/perf_build.sh
source "$(dirname "$0")/perf_build.sh"
small="${1:-1M}"
large="${2:-128M}"
limit_kb=2048

[ -x /usr/bin/time ] || { echo "peak_rss: /usr/bin/time is missing (Debian package 'time')" >&2; exit 2; }
perf_build vidro generate_animation
vidro="$build/cli/vidro"

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Peak RSS in KB of vidro --dump on a generated file of the given size.
peak_kb() {
  "$build/bench/generate_animation" --seed 1 "$1" "$dir/animation.esc"
  /usr/bin/time -v "$vidro" --dump "$dir/animation.esc" 2>"$dir/time.txt" >/dev/null
  rm -f "$dir/animation.esc"
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt"
}

small_kb="$(peak_kb "$small")"
large_kb="$(peak_kb "$large")"
echo "peak RSS of vidro --dump: $small_kb KB on $small, $large_kb KB on $large"
growth=$((large_kb - small_kb))
echo "growth: $growth KB (goal <= $limit_kb KB)"
[ "$growth" -le "$limit_kb" ]

#!/usr/bin/env bash
# One PNG of each .ANS file of the corpus, by vidro --export and by ansilove
# (Debian's ansilove package), side by side: CPU time (user + system, the
# sum of RUNS runs) and file size. Not part of CI. vidro's glyph cache is
# a fresh one in a temporary folder, filled by one export of each file
# before the timed runs (the first PNG of new glyphs starts Qt and costs
# what the export cost before the cache; VIDRO_BENCH_COLD=1 times that:
# the cache emptied before every run).
# Usage: bench/png_vs_ansilove.sh VIDRO [CORPUS_DIR] [RUNS]
set -euo pipefail
vidro=$(realpath "$1")
corpus=${2:-/work/shared/corpus}
runs=${3:-5}
command -v ansilove >/dev/null || { echo "needs ansilove (apt-get install ansilove)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"
cold=${VIDRO_BENCH_COLD:-0}

# CPU seconds (user + system) of running "$@" RUNS times, timed as one
# loop (the clock's 10 ms steps would swamp single runs).
cpu() {
  /usr/bin/time -f '%U %S' -o "$work/time" bash -c '
    for ((r = 0; r < $1; r++)); do
      [ "$2" = 1 ] && rm -rf "$XDG_CACHE_HOME"
      "${@:3}" >/dev/null 2>&1
    done' _ "$runs" "$cold" "$@"
  local t
  t=$(cat "$work/time")
  echo "${t% *} + ${t#* }" | bc
}

printf '%-28s %9s %9s %9s | %8s %8s %8s\n' file "ansilove" "vidro" "vidro-aa" \
  "bytes" "bytes" "bytes"
sum_a=0 sum_v=0 sum_aa=0 size_a=0 size_v=0 size_aa=0
while IFS= read -r file; do
  name=$(basename "$file")
  "$vidro" --export "$work/warm.png" "$file" --no-antialias --quiet
  "$vidro" --export "$work/warm.png" "$file" --quiet
  ca=$(cpu ansilove -q -o "$work/a.png" "$file")
  cv=$(cpu "$vidro" --export "$work/v.png" "$file" --no-antialias --quiet)
  caa=$(cpu "$vidro" --export "$work/aa.png" "$file" --quiet)
  sa=$(stat -c %s "$work/a.png") sv=$(stat -c %s "$work/v.png") saa=$(stat -c %s "$work/aa.png")
  printf '%-28s %9s %9s %9s | %8d %8d %8d\n' "$name" "$ca" "$cv" "$caa" "$sa" "$sv" "$saa"
  sum_a=$(echo "$sum_a + $ca" | bc) sum_v=$(echo "$sum_v + $cv" | bc)
  sum_aa=$(echo "$sum_aa + $caa" | bc)
  size_a=$((size_a + sa)) size_v=$((size_v + sv)) size_aa=$((size_aa + saa))
done < <(find "$corpus" -iname '*.ans' | sort)
printf '%-28s %9s %9s %9s | %8d %8d %8d\n' "total ($runs runs each)" "$sum_a" "$sum_v" \
  "$sum_aa" "$size_a" "$size_v" "$size_aa"

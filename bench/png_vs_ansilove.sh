#!/usr/bin/env bash
# One PNG of each .ANS file of the corpus, by vidro --export and by ansilove
# (Debian's ansilove package), side by side: CPU time (user + system, the
# sum of RUNS runs) and file size. Not part of CI. vidro's glyph cache is
# a fresh one in a temporary folder, filled by one export of each file
# before the timed runs (the first PNG of new glyphs starts Qt and costs
# what the export cost before the cache; VIDRO_BENCH_COLD=1 times that:
# the cache emptied before every run).
# The pictures differ (ansilove draws the whole file, vidro the screen after
# the last line), so a second table puts both writers on the same pixels:
# png_same_pixels (built beside VIDRO in bench/ where libgd-dev is
# installed; PNG_SAME_PIXELS names another) writes each of the three PNGs of
# a file again with vidro's writer and with libgd's, and gives the bytes and
# the CPU of one writing (the mean of WRITER_RUNS, default 20).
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
same=${PNG_SAME_PIXELS:-$(dirname "$vidro")/../bench/png_same_pixels}
mkdir -p "$work/a" "$work/v" "$work/aa"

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
  cp "$work/a.png" "$work/a/$name.png"
  cp "$work/v.png" "$work/v/$name.png"
  cp "$work/aa.png" "$work/aa/$name.png"
  sum_a=$(echo "$sum_a + $ca" | bc) sum_v=$(echo "$sum_v + $cv" | bc)
  sum_aa=$(echo "$sum_aa + $caa" | bc)
  size_a=$((size_a + sa)) size_v=$((size_v + sv)) size_aa=$((size_aa + saa))
done < <(find "$corpus" -iname '*.ans' | sort)
printf '%-28s %9s %9s %9s | %8d %8d %8d\n' "total ($runs runs each)" "$sum_a" "$sum_v" \
  "$sum_aa" "$size_a" "$size_v" "$size_aa"

[ -x "$same" ] || { echo "no $same (needs libgd-dev): no table of the same pixels" >&2; exit 0; }
echo
echo "The same pixels through both writers: bytes, and CPU ms of one writing"
for set in a:"ansilove's pictures" v:"vidro's, hard-edged" aa:"vidro's, antialiased"; do
  echo
  echo "${set#*:}"
  "$same" "${WRITER_RUNS:-20}" "$work/${set%%:*}"/*.png | awk '
    NR == 1 { printf "%-28s %7s %9s %9s %6s | %7s %7s %5s\n", "file", "colours", "libgd", "vidro",
              "ratio", "libgd", "vidro", "ratio"; next }
    { sub(/\.png$/, "", $1)
      printf "%-28s %7d %9d %9d %6.3f | %7.2f %7.2f %5.2f\n", $1, $2, $3, $4, $4 / $3, $5, $6, $6 / $5
      gb += $3; vb += $4; gm += $5; vm += $6 }
    END { printf "%-28s %7s %9d %9d %6.3f | %7.2f %7.2f %5.2f\n", "total", "", gb, vb, vb / gb, gm, vm, vm / gm }'
done

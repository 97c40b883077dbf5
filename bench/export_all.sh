#!/bin/bash
# vidro --export-all on many files with 1, 2, 4 and 8 workers: the wall time
# of each and the speed-up over one worker (the goal: at least 0.8 x C on C
# cores). The files are pieces of the bundled demo, each a little different.
# Run as: bash bench/export_all.sh <vidro> [files (default 32)] [lines a file (default 400)]
set -eu
vidro=$1
files=${2:-32}
lines=${3:-400}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
for i in $(seq 1 "$files"); do
    { head -n "$lines" "$root/examples/demo.esc"; printf '\033[25;1Hfile %d\n' "$i"; } \
        >"$work/src/part$i.esc"
done
echo "$files files of $lines lines; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
base=
for j in 1 2 4 8; do
    rm -rf "$work/out"
    start=$(date +%s.%N)
    "$vidro" --export-all "$work/out" -j "$j" --quiet "$work/src" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    [ -z "$base" ] && base=$t
    printf -- '-j %d: %6.2f s (%3.0f ms a file), %5.2f x the speed of -j 1 (goal %.1f)\n' "$j" "$t" \
        "$(echo "1000 * $t / $files" | bc -l)" "$(echo "$base / $t" | bc -l)" "$(echo "0.8 * $j" | bc -l)"
done

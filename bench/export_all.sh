#!/bin/bash
# vidro --export-all on many files with 1, 2, 4 and 8 workers: the wall time
# of each and the speed-up over one worker (the goal: at least 0.8 x C on C
# cores). The files are pieces of the bundled demo, each a little different.
# Run as: bash bench/export_all.sh <vidro> [files (default 32)] [lines a file (default 400)]
# JOBS="1 8" picks the worker counts (the first is the base), RUNS=7 repeats
# each run, FORMAT=png converts to another format. Pin it to cores with
# taskset (taskset -c 7-14 bash bench/export_all.sh ...).
set -eu
vidro=$1
files=${2:-32}
lines=${3:-400}
jobs=${JOBS:-1 2 4 8}
runs=${RUNS:-1}
format=${FORMAT:-gif}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
for i in $(seq 1 "$files"); do
    { head -n "$lines" "$root/examples/demo.esc"; printf '\033[25;1Hfile %d\n' "$i"; } \
        >"$work/src/part$i.esc"
done
echo "$files files of $lines lines, $format; $(nproc) cores allowed, load $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
    base=
    line="run $run:"
    for j in $jobs; do
        rm -rf "$work/out"
        start=$(date +%s.%N)
        "$vidro" --export-all "$work/out" -j "$j" --format "$format" --quiet "$work/src" >/dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        [ -z "$base" ] && base=$t
        line+=$(printf ' -j %d %5.2f s (%3.0f ms a file, %5.2f x, goal %.1f);' "$j" "$t" \
            "$(echo "1000 * $t / $files" | bc -l)" "$(echo "$base / $t" | bc -l)" "$(echo "0.8 * $j" | bc -l)")
    done
    echo "$line load $(cut -d' ' -f1 /proc/loadavg)"
done

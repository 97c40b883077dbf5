#!/bin/bash
# vidro --trace against the independent Python model of the screen, line by
# line: the shared corpus (when it is there), the demo, tests/data/*.esc and
# a fixed set of random inputs aimed at the corners.
# Run as: bash reference_model.sh <vidro> <source dir>
set -u
vidro=$1
src=$2
if ! command -v python3 > /dev/null; then
    echo "python3 not found: skipped"
    exit 0
fi
exec python3 "$src/tests/reference/differential.py" "$vidro" "$src" --random 300

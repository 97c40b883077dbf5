#!/usr/bin/env bash
# Prints the instructions per byte of playing a synthetic animation headless
# (the reader from memory and InterpretLine), counted by callgrind, which
# gives the same count on every run. Exits 1 when the count is above the goal.
#
#   bench/instructions_per_byte.sh [SIZE] [SEED]     SIZE in bytes, default 4 MB
#
# Builds interpret_driver in build-perf (Release) unless VIDRO_PERF_BUILD
# names another build directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VIDRO_PERF_BUILD:-$root/build-perf}"
size="${1:-4194304}"
seed="${2:-1}"
goal=50

command -v valgrind >/dev/null || { echo "instructions_per_byte: valgrind is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target interpret_driver -j 2 >/dev/null

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
  "$build/bench/interpret_driver" --seed "$seed" "$size" >/dev/null 2>&1
total="$(awk '/^totals:/ { print $2; exit }' "$out")"
awk -v total="$total" -v size="$size" -v goal="$goal" 'BEGIN {
  perByte = total / size
  printf "%.0f instructions for %.0f bytes: %.2f instructions per byte (goal <= %d)\n", total, size, perByte, goal
  exit perByte <= goal ? 0 : 1
}'

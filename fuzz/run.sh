#!/usr/bin/env bash
# Builds the interpreter fuzzer with clang (ASan + UBSan + libFuzzer) in
# build-fuzz, replays the inputs in fuzz/regressions, and runs it for SECONDS
# (default 60). Seeds: the files of ../shared/corpus and tests/data when they
# exist, a few generated animations and the regression inputs. Exits non-zero when the fuzzer finds a crash, a sanitizer
# report or a broken invariant; the input is left in build-fuzz/artifacts.
#
#   fuzz/run.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VIDRO_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-60}"

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDRO_FUZZ=ON -DVIDRO_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target interpreter_fuzzer generate_animation -j 2 >/dev/null

# The fuzzer's first byte chooses the mode (bit 0: lines split by hand, bit 1:
# repaints, bit 2: a window handle, bit 3: the reader's pieces in place, bits
# 4-6: small reads), so every seed goes in three times: through the reader,
# through the reader in place with reads of 4 bytes, and split by hand with
# repaints onto a window handle.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/artifacts"
add_seed() {
  local name
  name="$(basename "$1" | tr -c 'A-Za-z0-9._\n-' '_')"
  { printf '\000'; head -c 65536 "$1"; } >"$seeds/r-$name"
  { printf '\070'; head -c 65536 "$1"; } >"$seeds/p-$name"
  { printf '\007'; head -c 65536 "$1"; } >"$seeds/s-$name"
}
for dir in "$(dirname "$root")/shared/corpus" "$root/tests/data"; do
  if [ -d "$dir" ]; then
    while IFS= read -r -d '' file; do add_seed "$file"; done < <(find "$dir" -type f -print0)
  fi
done
for seed in 1 2 3 4; do
  "$build/bench/generate_animation" --seed "$seed" "$((seed * 2))K" "$build/generated-$seed.esc"
  add_seed "$build/generated-$seed.esc"
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Inputs that once failed are replayed first.
"$build/fuzz/interpreter_fuzzer" "$root"/fuzz/regressions/* >/dev/null 2>"$build/regressions.log" || {
  cat "$build/regressions.log" >&2
  echo "fuzz/run.sh: a regression input fails again" >&2
  exit 1
}
cp "$root"/fuzz/regressions/* "$seeds/"
echo "fuzz/run.sh: $(find "$seeds" -type f | wc -l) seeds, $seconds s"
"$build/fuzz/interpreter_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/esc.dict" \
  -artifact_prefix="$build/artifacts/" "$build/corpus" "$seeds"

#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) in
# build-fuzz and runs each for a fixed number of runs, so that what is
# covered does not depend on how loaded or fast the machine is:
#
#   interpreter  the reader and the line interpreter (interpreter_fuzzer.cpp)
#   tty_render   the terminal renderer (tty_render_fuzzer.cpp)
#   export       the frame diff and the GIF, WebP and PNG writers (export_fuzzer.cpp)
#   tokens       the recognition of a line against its execution (tokens_fuzzer.cpp)
#   glyph_cache  the glyph cache's reader (glyph_cache_fuzzer.cpp)
#
# Each target first replays fuzz/regressions/TARGET (every input that ever
# failed), then fuzzes from the corpus kept in the tree, fuzz/corpus/TARGET,
# plus seeds. A failing input is copied into fuzz/regressions/TARGET: commit
# it with the fix, so the corpus grows with every finding. Exits non-zero on
# a crash, a sanitizer report or a broken invariant.
#
#   fuzz/run.sh [SCALE]     runs = SCALE x each target's share (default 1)
#   fuzz/run.sh --merge     as above, seeded only from the tree, then merges
#                           what the runs found into fuzz/corpus (minimised)
#                           for committing
#
# VIDRO_FUZZ_TARGETS="interpreter export" limits the targets;
# VIDRO_FUZZ_JOBS=N runs N fuzzing processes at once (the soak benchmark);
# VIDRO_FUZZ_TRACE_CMP=OFF builds without the tracing of comparisons (the
# soak's cheaper runs); VIDRO_FUZZ_TIMEOUT=SEC is the wall time one input may
# take before it counts as a hang (default 10); VIDRO_FUZZ_RELOAD=SEC is how
# often parallel jobs read the working corpus for each other's finds
# (default 1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VIDRO_FUZZ_BUILD:-$root/build-fuzz}"
merge=0
scale=1
for arg in "$@"; do
  case $arg in
    --merge) merge=1 ;;
    *) scale=$arg ;;
  esac
done
targets=${VIDRO_FUZZ_TARGETS:-interpreter tty_render export tokens glyph_cache}
jobs=${VIDRO_FUZZ_JOBS:-1}
timeout=${VIDRO_FUZZ_TIMEOUT:-10}
reload=${VIDRO_FUZZ_RELOAD:-1}

# Runs per target at SCALE 1: one to two minutes each on one core here.
declare -A share=([interpreter]=40000 [tty_render]=10000 [export]=6000 [tokens]=20000 [glyph_cache]=100000)
declare -A max_len=([interpreter]=16384 [tty_render]=2048 [export]=1024 [tokens]=4096 [glyph_cache]=2048)

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDRO_FUZZ=ON -DVIDRO_SANITIZE=ON -DBUILD_TESTING=OFF -DVIDRO_WERROR=ON \
  -DVIDRO_FUZZ_TRACE_CMP="${VIDRO_FUZZ_TRACE_CMP:-ON}" >/dev/null
fuzzers=()
for target in $targets; do fuzzers+=("${target}_fuzzer"); done
cmake --build "$build" --target "${fuzzers[@]}" generate_animation -j 2 >/dev/null

# The interpreter's first byte chooses the mode (bit 0: lines split by hand,
# bit 1: repaints, bit 2: a window, drawn two ways, bit 3: the reader's pieces in
# place, bits 4-6: small reads, bit 7: the windows compared every 16th line),
# so every file seed goes in four times: through the reader, through the
# reader in place with reads of 4 bytes, split by hand with repaints onto a
# window, and through the reader onto a window compared every 16th line. The
# terminal renderer's first three bytes choose the terminal (here 26 x 80,
# 24 x 40 and 30 x 100).
make_seeds() {
  local target=$1 seeds=$2 name file
  add() {
    name="$(basename "$1" | tr -c 'A-Za-z0-9._\n-' '_')"
    if [ "$target" = interpreter ]; then
      { printf '\000'; head -c 65536 "$1"; } >"$seeds/r-$name"
      { printf '\070'; head -c 65536 "$1"; } >"$seeds/p-$name"
      { printf '\007'; head -c 65536 "$1"; } >"$seeds/s-$name"
      { printf '\204'; head -c 65536 "$1"; } >"$seeds/w-$name"
    elif [ "$target" = tokens ]; then
      head -c 4096 "$1" >"$seeds/t-$name"
    else
      { printf '\031\117\003'; head -c 2045 "$1"; } >"$seeds/a-$name"
      { printf '\027\047\010'; head -c 2045 "$1"; } >"$seeds/b-$name"
      { printf '\035\143\001'; head -c 2045 "$1"; } >"$seeds/c-$name"
    fi
  }
  [ "$target" = export ] || [ "$target" = glyph_cache ] && return 0
  # The shared corpus is other people's work: it seeds the runs, but what
  # is merged into the tree grows only from our own files.
  local dirs=("$root/tests/data")
  [ "$merge" -eq 0 ] && dirs+=("$(dirname "$root")/shared/corpus")
  for dir in "${dirs[@]}"; do
    if [ -d "$dir" ]; then
      while IFS= read -r -d '' file; do add "$file"; done < <(find "$dir" -type f -print0)
    fi
  done
  for seed in 1 2 3 4; do
    "$build/bench/generate_animation" --seed "$seed" "$((seed * 2))K" "$build/generated-$seed.esc"
    add "$build/generated-$seed.esc"
  done
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for target in $targets; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  regressions="$root/fuzz/regressions/$target"
  kept="$root/fuzz/corpus/$target"
  work="$build/corpus/$target"
  seeds="$build/seeds/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$regressions" "$kept" "$work" "$artifacts"
  rm -rf "$seeds"
  mkdir -p "$seeds"
  make_seeds "$target" "$seeds"

  if [ -n "$(ls -A "$regressions")" ]; then
    "$fuzzer" "$regressions"/* >/dev/null 2>"$build/$target-regressions.log" || {
      cat "$build/$target-regressions.log" >&2
      echo "fuzz/run.sh: a regression input of $target fails again" >&2
      exit 1
    }
  fi
  runs=$((share[$target] * scale))
  dict=()
  [ "$target" != export ] && [ "$target" != glyph_cache ] && dict=(-dict="$root/fuzz/esc.dict")
  echo "fuzz/run.sh: $target, $runs runs, $jobs job(s), corpus of $(ls "$kept" | wc -l)"
  status=0
  if [ "$jobs" -gt 1 ]; then
    # Each job does its share of the runs, in a process of its own with its
    # log fuzz-N.log; they share the working corpus.
    rm -f "$build"/fuzz-*.log
    (cd "$build" && "$fuzzer" -runs=$((runs / jobs)) -jobs="$jobs" -workers="$jobs" \
      -reload="$reload" -max_len="${max_len[$target]}" -timeout="$timeout" -rss_limit_mb=2048 \
      -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$artifacts/" "$work" "$kept" "$seeds" "$regressions" \
      >"$build/$target.log" 2>&1) || status=$?
    cat "$build"/fuzz-*.log >>"$build/$target.log" 2>/dev/null || true
    grep -h "^Done" "$build"/fuzz-*.log 2>/dev/null || true
    if grep -q "ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error" "$build"/fuzz-*.log 2>/dev/null; then
      status=1
    fi
  else
    "$fuzzer" -runs="$runs" -max_len="${max_len[$target]}" -timeout="$timeout" -rss_limit_mb=2048 \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="$artifacts/" \
      "$work" "$kept" "$seeds" "$regressions" >"$build/$target.log" 2>&1 || status=$?
    grep -E "^Done|stat::number_of_executed_units|stat::peak_rss" "$build/$target.log" || true
  fi
  if [ "$status" -ne 0 ]; then
    tail -40 "$build/$target.log" >&2
    for found in "$artifacts"/*; do
      [ -e "$found" ] || continue
      cp "$found" "$regressions/"
      echo "fuzz/run.sh: $target failed on $(basename "$found"), now in fuzz/regressions/$target" >&2
    done
    exit 1
  fi
  if [ "$merge" -eq 1 ]; then
    "$fuzzer" -merge=1 -max_len="${max_len[$target]}" "$kept" "$work" >/dev/null 2>&1
    echo "fuzz/run.sh: fuzz/corpus/$target now holds $(ls "$kept" | wc -l) inputs"
  fi
done

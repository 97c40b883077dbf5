#!/usr/bin/env bash
# Builds the two archive fuzzers with clang (ASan + UBSan + libFuzzer) in
# build-fuzz and runs each for a fixed number of runs, as fuzz/run.sh does,
# so that what is covered does not depend on how loaded the machine is:
# lzh_fuzzer seeded from the real archives of ../shared/corpus/archives,
# zip_fuzzer from ZIP, tar and 7z archives made here of the corpus's files
# and the test data. Inputs in fuzz/archive-regressions/{lzh,zip} are
# replayed first. Exits non-zero when a fuzzer finds a crash, a sanitizer
# report or a broken invariant; the input is copied into
# fuzz/archive-regressions/FORMAT (commit it with the fix).
#
#   fuzz/run_archives.sh [SCALE]    runs = SCALE x each fuzzer's share (default 1)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VIDRO_FUZZ_BUILD:-$root/build-fuzz}"
scale="${1:-1}"
# Runs per fuzzer at SCALE 1: about half a minute each on one core here.
declare -A share=([lzh]=10000 [zip]=30000)

command -v clang++ >/dev/null || { echo "fuzz/run_archives.sh: clang++ is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDRO_FUZZ=ON -DVIDRO_SANITIZE=ON -DBUILD_TESTING=OFF -DVIDRO_WERROR=ON >/dev/null
cmake --build "$build" --target lzh_fuzzer zip_fuzzer -j 2 >/dev/null

seeds="$build/archive-seeds"
rm -rf "$seeds"
mkdir -p "$seeds/lzh" "$seeds/zip" "$build/artifacts"
corpus="$(dirname "$root")/shared/corpus"
if [ -d "$corpus/archives" ]; then
  find "$corpus/archives" -type f \( -name '*.lzh' -o -name '*.lzs' -o -name '*.pma' \) \
    -size -64k -exec cp {} "$seeds/lzh/" \;
fi
# Small files to pack: the test data, and the first bytes of the animations.
texts="$build/archive-texts"
rm -rf "$texts"
mkdir -p "$texts/sub"
cp "$root"/tests/data/*.fixture "$texts/" 2>/dev/null || true
if [ -d "$corpus" ]; then
  find "$corpus" -maxdepth 1 -type f -print0 | head -z -n 4 |
    while IFS= read -r -d '' f; do head -c 4096 "$f" >"$texts/sub/$(basename "$f" | tr -c 'A-Za-z0-9._\n-' '_')"; done
fi
(
  cd "$texts"
  command -v zip >/dev/null && zip -qr "$seeds/zip/deflate.zip" . && zip -qr0 "$seeds/zip/stored.zip" .
  tar -cf "$seeds/zip/plain.tar" . && tar -czf "$seeds/zip/plain.tgz" .
  command -v 7z >/dev/null && 7z a -bso0 -bsp0 "$seeds/zip/packed.7z" . >/dev/null
) || true
for format in lzh zip; do
  regressions="$root/fuzz/archive-regressions/$format"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$build/fuzz/${format}_fuzzer" "$regressions"/* >/dev/null 2>"$build/$format-regressions.log" || {
      cat "$build/$format-regressions.log" >&2
      echo "fuzz/run_archives.sh: a $format regression input fails again" >&2
      exit 1
    }
    cp "$regressions"/* "$seeds/$format/"
  fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for format in lzh zip; do
  mkdir -p "$build/$format-corpus"
  runs=$((share[$format] * scale))
  echo "fuzz/run_archives.sh: ${format}_fuzzer, $(find "$seeds/$format" -type f | wc -l) seeds, $runs runs"
  rm -rf "$build/artifacts/$format"
  mkdir -p "$build/artifacts/$format"
  status=0
  "$build/fuzz/${format}_fuzzer" -runs="$runs" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$format/" \
    "$build/$format-corpus" "$seeds/$format" >"$build/$format.log" 2>&1 || status=$?
  grep -E "^Done|stat::number_of_executed_units|stat::peak_rss" "$build/$format.log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$build/$format.log" >&2
    mkdir -p "$root/fuzz/archive-regressions/$format"
    for found in "$build/artifacts/$format"/*; do
      [ -e "$found" ] || continue
      cp "$found" "$root/fuzz/archive-regressions/$format/"
      echo "fuzz/run_archives.sh: ${format}_fuzzer failed on $(basename "$found"), now in fuzz/archive-regressions/$format" >&2
    done
    exit 1
  fi
done

#!/usr/bin/env bash
# Runs "vidro --trace" on every file of a corpus folder (default: the
# shared corpus beside the work tree) and fails on a non-zero exit or on any
# sanitizer report. Meant for a -DVIDRO_SANITIZE=ON build of vidro; skips
# when the folder does not exist.
#
#   fuzz/trace_corpus.sh VIDRO [DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: fuzz/trace_corpus.sh VIDRO [DIR]" >&2; exit 2; }
vidro="$1"
dir="${2:-$(dirname "$root")/shared/corpus}"
[ -x "$vidro" ] || { echo "trace_corpus: '$vidro' is not an executable" >&2; exit 2; }
if [ ! -d "$dir" ]; then
  echo "trace_corpus: no corpus at $dir, skipped"
  exit 0
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
passed=0
failed=0
while IFS= read -r -d '' file; do
  status=0
  # An archive named as a file is refused (its members are ARCHIVE::MEMBER):
  # its own bytes are played from standard input.
  if [ "$(basename "$(dirname "$file")")" = archives ]; then
    "$vidro" --trace - <"$file" >/dev/null 2>"$log" || status=$?
  else
    "$vidro" --trace "$file" >/dev/null 2>"$log" || status=$?
  fi
  if [ "$status" -ne 0 ] || grep -qE 'Sanitizer|runtime error:' "$log"; then
    echo "FAIL (exit $status): $file"
    head -n 30 "$log"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done < <(find "$dir" -type f -print0 | sort -z)
echo "trace_corpus: $passed passed, $failed failed in $dir"
[ "$failed" -eq 0 ]

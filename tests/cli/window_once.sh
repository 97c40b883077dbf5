#!/bin/bash
# The window with --once closes by itself when the file (or the range that
# --from and --to give) has played, with exit status 0; without --once it
# stays. Qt's offscreen platform stands in for a display.
# Run as: bash window_once.sh <vidro> <source dir>
set -u
vidro=$1
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
export QT_QPA_PLATFORM=offscreen

printf 'one\ntwo\nthree\n\033[2Jfour\nfive\n' >"$work/five.esc"

for range in "" "--to 3" "--from 4" "--from 2 --to 4" "--to 0:00.002" "--from 0:00.002"; do
    # shellcheck disable=SC2086
    timeout 20 "$vidro" --once --tick-ms=1 $range "$work/five.esc" >"$work/out" 2>&1
    code=$?
    [ $code -eq 0 ] || fail "--once $range: exit $code, not 0: $(cat "$work/out")"
done

# A range the file does not have is refused before the window shows, as in
# the other modes; standard input cannot be read twice, which the range needs.
for range in "--from 6" "--from 0:00.100 --to 1"; do
    # shellcheck disable=SC2086
    timeout 20 "$vidro" --once --tick-ms=1 $range "$work/five.esc" >"$work/out" 2>&1
    code=$?
    [ $code -eq 2 ] || fail "$range: exit $code, not 2"
    grep -q "^vidro: --from .* (try 'vidro --help')$" "$work/out" || fail "$range: $(cat "$work/out")"
done
timeout 20 "$vidro" --once --from 2 - <"$work/five.esc" >"$work/out" 2>&1
code=$?
[ $code -eq 1 ] || fail "--from on standard input: exit $code, not 1"
grep -q "need a file that can be read again" "$work/out" || fail "stdin: $(cat "$work/out")"

# Without --once the window waits at the end.
timeout 2 "$vidro" --tick-ms=1 "$work/five.esc" >/dev/null 2>&1
[ $? -eq 124 ] || fail "without --once the window should stay open at the end"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))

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
# the other modes. On standard input the range is reached by reading on: it
# plays, and a range the stream does not have ends with the same message
# once the stream has shown it.
# At 115200 baud line 2 ends at byte 8 and line 3 at byte 14: at 1 ms, 11
# bytes have come, so --to 0:00.001 ends after line 2.
for range in "--from 6" "--from 0:00.100 --to 1" "--baud 115200 --from 2 --to 0:00.001"; do
    for input in file stdin; do
        if [ $input = file ]; then
            # shellcheck disable=SC2086
            timeout 20 "$vidro" --once --tick-ms=1 $range "$work/five.esc" >"$work/out" 2>&1
        else
            # shellcheck disable=SC2086
            timeout 20 "$vidro" --once --tick-ms=1 $range - <"$work/five.esc" >"$work/out" 2>&1
        fi
        code=$?
        [ $code -eq 2 ] || fail "$range ($input): exit $code, not 2"
        grep -q "^vidro: --from .* (try 'vidro --help')$" "$work/out" ||
            fail "$range ($input): $(cat "$work/out")"
    done
done
for range in "--from 2 --to 4" "--from 0:00.002" "--to 3" "--baud 115200 --from 2 --to 0:00.002"; do
    # shellcheck disable=SC2086
    cat "$work/five.esc" | timeout 20 "$vidro" --once --tick-ms=1 $range - >"$work/out" 2>&1
    code=$?
    [ $code -eq 0 ] || fail "$range on standard input: exit $code, not 0: $(cat "$work/out")"
done

# Without --once the window waits at the end.
timeout 2 "$vidro" --tick-ms=1 "$work/five.esc" >/dev/null 2>&1
[ $? -eq 124 ] || fail "without --once the window should stay open at the end"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))

#!/bin/bash
# vidro --tokens: what is recognised in each line, nothing carried out.
# Run as: bash tokens.sh <vidro> <source dir>
set -u
vidro=$1
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# The start string is line 0. Then sequences of three forms, text, TAB (the
# reader drops every CR), an ESC that starts no form (dropped: what follows
# is text), LF, and a second line that the reader ends at its Ctrl-Z.
printf '\033[2J\033[12;30H\033[1;33mHello\tx\r\033Zy\r\n\033[5;1H\033[K\032\033[2J\n' >"$work/a.esc"
cat >"$work/expected" <<'END'
0 ESC "[m" SGR [m
0 ESC "[1;1H" CUP [d;dH 1 1
1 ESC "[2J" ED [2J
1 ESC "[12;30H" CUP [pp;ppH 12 30
1 ESC "[1;33m" SGR [x;xxm 1 33
1 text 5 "Hello"
1 TAB
1 text 1 "x"
1 ESC dropped
1 text 2 "Zy"
1 LF
2 ESC "[5;1H" CUP [d;dH 5 1
2 ESC "[K" EL [K
END
"$vidro" --tokens "$work/a.esc" >"$work/out" || fail "--tokens exited $?"
diff -u "$work/expected" "$work/out" || fail "--tokens"

"$vidro" --tokens "$work/missing.esc" >/dev/null 2>&1
[ $? -eq 1 ] || fail "--tokens of a missing file is not status 1"
"$vidro" --tokens "$work/a.esc" --tick-ms=10 >/dev/null 2>&1
[ $? -eq 2 ] || fail "--tokens takes a pacing option"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "tokens: all passed"

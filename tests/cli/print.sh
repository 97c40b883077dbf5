#!/bin/bash
# vidro --print: Shift_JIS decoded to UTF-8, one line per row, trailing
# blanks trimmed, colours as 24-bit SGR when asked for.
# Run as: bash print.sh <vidro> <source dir>
set -u
vidro=$1
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# Rows after the given ones are empty lines, 25 lines in all.
screen() {
    local r
    for line in "$@"; do printf '%s\n' "$line"; done
    for ((r = $#; r < 25; r++)); do echo; done
}

# Hiragana a, i (double-byte), a space, half-width katakana a (single byte),
# trailing blanks; then a row that starts with blanks.
printf '\x82\xa0\x82\xa2 \xb1   \r\n  x  \n' >"$work/sjis.esc"
screen "あい ｱ" "  x" >"$work/expected"
"$vidro" --print "$work/sjis.esc" >"$work/out" || fail "--print exited $?"
diff -u "$work/expected" "$work/out" || fail "--print decodes and trims"

# Control bytes stored as cells and a byte that is no character show blank,
# as in the window, so none reaches the terminal. A Ctrl-Z ends the file
# before anything behind it is shown.
printf 'a\x07b\x7f\x1a\x80c\n' >"$work/controls.esc"
screen "a b" >"$work/expected"
"$vidro" --print "$work/controls.esc" >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--print stops at a Ctrl-Z"
printf 'a\x07b\x7f\x80c\n' >"$work/controls.esc"
screen "a b  c" >"$work/expected"
"$vidro" --print "$work/controls.esc" >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--print of control bytes and an undecodable byte"

# 5C and 7E as the screen shows them, and with --ascii as ASCII.
printf 'C:\\x~y\n' >"$work/yen.esc"
screen "C:¥x‾y" >"$work/expected"
"$vidro" --print "$work/yen.esc" >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--print shows 5C and 7E as the screen does"
screen 'C:\x~y' >"$work/expected"
"$vidro" --print --ascii "$work/yen.esc" >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--print --ascii"
"$vidro" --dump --ascii "$work/yen.esc" >/dev/null 2>&1
[ $? -eq 2 ] || fail "--ascii without --print is no usage error"

# --after: only the first line.
screen "あい ｱ" >"$work/expected"
"$vidro" --print "$work/sjis.esc" --after 1 >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--print --after 1"

# Colour: red R on black, then a blue-background blank that is not trimmed.
printf '\033[31mR\033[44m \n' >"$work/colour.esc"
esc=$'\033'
screen "${esc}[38;2;255;0;0;48;2;0;0;0mR${esc}[38;2;0;0;0;48;2;0;0;255m ${esc}[0m" >"$work/expected"
"$vidro" --print "$work/colour.esc" --color=always >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--color=always"
"$vidro" --print "$work/colour.esc" --color always >"$work/out"
diff -u "$work/expected" "$work/out" || fail "--color always"

# Without colour, and in auto mode on a pipe, no escape reaches the output.
screen "R" >"$work/expected"
for when in --color=never --color=auto ""; do
    "$vidro" --print "$work/colour.esc" $when >"$work/out"
    diff -u "$work/expected" "$work/out" || fail "--print $when"
done

# In auto mode on a terminal the colours come (script gives vidro a pty).
if command -v script >/dev/null; then
    script -qec "'$vidro' --print '$work/colour.esc'" /dev/null </dev/null >"$work/out"
    grep -qF "${esc}[38;2;255;0;0;48;2;0;0;0mR" "$work/out" || fail "--print on a terminal has no colour"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "print: all passed"

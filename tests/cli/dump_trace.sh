#!/bin/bash
# vidro --dump and --trace on a tiny file: the exact output, --after, and the
# numbering of lines (line 0 is the start string).
# Run as: bash dump_trace.sh <vidro> <source dir>
set -u
vidro=$1
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

blank=20/FFFFFF/000000
# A row: the given tokens, then blanks up to 80 cells.
row() {
    local tokens=("$@") i
    for ((i = ${#tokens[@]}; i < 80; i++)); do tokens+=("$blank"); done
    local IFS=' '
    echo "${tokens[*]}"
}
# The header and 25 rows; rows 0 and 1 given, the rest blank.
dump() {  # line cursorRow cursorCol fg bg row0 row1
    echo "vidro-cells 1"
    echo "line $1"
    echo "cursor $2 $3"
    echo "colours $4 $5"
    echo "modes 1 1"
    echo "saved 0 0 1 1"
    echo "$6"
    echo "$7"
    local r
    for ((r = 2; r < 25; r++)); do row; done
}

# CR-LF, then a colour, then text: "AB", "C" in red.
printf 'AB\r\n\033[31mC\n' >"$work/tiny.esc"
empty_row=$(row)
ab_row=$(row 41/FFFFFF/000000 42/FFFFFF/000000)
c_row=$(row 43/FF0000/000000)

check_dump() {  # expected-file args...
    local expected=$1
    shift
    if ! "$vidro" --dump "$@" >"$work/out" 2>"$work/err"; then
        fail "--dump $* exited $?: $(cat "$work/err")"
    elif ! diff -u "$expected" "$work/out" >"$work/diff"; then
        fail "--dump $*"
        head -20 "$work/diff"
    fi
}

dump 2 2 0 FF0000 000000 "$ab_row" "$c_row" >"$work/after2"
dump 1 1 0 FFFFFF 000000 "$ab_row" "$empty_row" >"$work/after1"
dump 0 0 0 FFFFFF 000000 "$empty_row" "$empty_row" >"$work/after0"
check_dump "$work/after2" "$work/tiny.esc"
check_dump "$work/after2" "$work/tiny.esc" --after 2
check_dump "$work/after2" "$work/tiny.esc" --after 7
check_dump "$work/after1" "$work/tiny.esc" --after 1
check_dump "$work/after0" "$work/tiny.esc" --after 0
check_dump "$work/after1" "$work/tiny.esc" --after=1

# The hashes are FNV-1a 64 over the cells above, worked out apart from vidro.
cat >"$work/trace" <<'TRACE'
0 0 0 FFFFFF 000000 202023b1f3831fd5
1 1 0 FFFFFF 000000 30d19b9992a75fee
2 2 0 FF0000 000000 894c60aa03d1e6e3
TRACE
"$vidro" --trace "$work/tiny.esc" >"$work/out" || fail "--trace exited $?"
diff -u "$work/trace" "$work/out" || fail "--trace of the tiny file"

# An empty file has only the start string; a Ctrl-Z ends the file, so the
# lines behind it are not counted.
: >"$work/empty.esc"
out=$("$vidro" --trace "$work/empty.esc")
[ "$out" = "0 0 0 FFFFFF 000000 202023b1f3831fd5" ] || fail "--trace of an empty file: $out"
printf 'AB\r\n\033[31mC\n\032X\nY\n' >"$work/ctrlz.esc"
"$vidro" --trace "$work/ctrlz.esc" >"$work/out"
diff -u "$work/trace" "$work/out" || fail "--trace stops at Ctrl-Z"

# A line of 2000 bytes comes in two pieces, so it counts as two lines.
{ head -c 2000 /dev/zero | tr '\0' 'x'; echo; } >"$work/long.esc"
lines=$("$vidro" --trace "$work/long.esc" | wc -l)
[ "$lines" = 3 ] || fail "a 2000-byte line should give lines 0, 1 and 2, got $lines lines"
last=$("$vidro" --dump "$work/long.esc" | sed -n 2,3p | tr '\n' ' ')
[ "$last" = "line 2 cursor 1 0 " ] || fail "after the long line: $last"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "dump_trace: all passed"

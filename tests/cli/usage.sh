#!/bin/bash
# Exit codes and messages of vidro: 0 success, 2 bad usage with a one-line
# hint, 1 when the file cannot be read.
# Run as: bash usage.sh <vidro> <source dir>
set -u
vidro=$1
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

printf 'hello\n' >"$work/ok.esc"

# expect CODE ARGS...: the exit code, and for a failure nothing on standard
# output and exactly one line beginning "vidro: " on standard error.
expect() {
    local code=$1
    shift
    "$vidro" "$@" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    if [ "$got" -ne "$code" ]; then
        fail "vidro $* exited $got, not $code: $(cat "$work/err")"
        return
    fi
    if [ "$code" -ne 0 ]; then
        [ -s "$work/out" ] && fail "vidro $* wrote to standard output"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "vidro $* should write one line: $(cat "$work/err")"
        grep -q '^vidro: ' "$work/err" || fail "vidro $*: $(cat "$work/err")"
    fi
}

expect 2 --dump
expect 2 --bogus "$work/ok.esc"
expect 2 --dump "$work/ok.esc" --after x
expect 2 --dump "$work/ok.esc" --after -1
expect 2 --trace "$work/ok.esc" --after 1
expect 2 --print "$work/ok.esc" --color=sometimes
expect 2 --dump "$work/ok.esc" --trace "$work/ok.esc"
expect 2 --dump "$work/ok.esc" "$work/ok.esc"
# An empty OUTDIR is no folder: nothing is written into the current one.
cd "$work" || exit 1
expect 2 --export-all "" ok.esc
[ ! -e index.html ] || fail "--export-all '' wrote into the current folder"
cd - >/dev/null || exit 1
# The usage hint names --help.
"$vidro" --bogus 2>&1 >/dev/null | grep -q -- '--help' || fail "the usage hint does not point to --help"

# Every mode, the window and the export included, reads an option alike and
# says the same about a bad value.
for bad in "--tick-ms 0.5" "--speed 0x4" "--baud 2400.5"; do
    first=
    for mode in "--dump $work/ok.esc" "--trace $work/ok.esc" "--tty $work/ok.esc" "$work/ok.esc" \
        "--export $work/o.gif $work/ok.esc"; do
        # shellcheck disable=SC2086
        expect 2 $mode $bad
        [ -n "$first" ] || first=$(cat "$work/err")
        [ "$(cat "$work/err")" = "$first" ] || fail "vidro $mode $bad: $(cat "$work/err"), not $first"
    done
done
[ ! -e "$work/o.gif" ] || fail "a usage error wrote the export"

expect 1 --dump "$work/missing.esc"
[ "$(cat "$work/err")" = "vidro: cannot open '$work/missing.esc': No such file or directory" ] ||
    fail "message for a missing file: $(cat "$work/err")"
for mode in --trace --print; do expect 1 $mode "$work/missing.esc"; done
expect 1 --dump "$work"
[ "$(cat "$work/err")" = "vidro: cannot open '$work': Is a directory" ] ||
    fail "message for a directory: $(cat "$work/err")"
# An archive named alone is no file to show: the modes that show one file
# say so and point to its members, where they would show its raw bytes.
(cd "$work" && tar -cf set.tar ok.esc)
for mode in --dump --trace --print --tokens "--export $work/a.png"; do
    # shellcheck disable=SC2086
    expect 1 $mode "$work/set.tar"
    [ "$(cat "$work/err")" = "vidro: cannot open '$work/set.tar': it is an archive: name one of its \
files as '$work/set.tar::MEMBER' (see 'vidro --list $work/set.tar')" ] ||
        fail "vidro $mode on an archive: $(cat "$work/err")"
done
[ ! -e "$work/a.png" ] || fail "an archive named alone was exported"
expect 0 --print "$work/set.tar::ok.esc"
[ ! -s "$work/err" ] || fail "a member that is no archive gave a note: $(cat "$work/err")"
# A member that is itself an archive is not opened: its bytes play, and the
# modes say so.
(cd "$work" && tar -cf outer.tar set.tar)
for mode in --trace --print "--export $work/b.png"; do
    # shellcheck disable=SC2086
    expect 0 $mode "$work/outer.tar::set.tar"
    [ "$(cat "$work/err")" = "vidro: $work/outer.tar::set.tar: an archive inside an archive is not \
opened; its bytes play as they are" ] || fail "vidro $mode on an archive member: $(cat "$work/err")"
done

expect 0 --help
grep -q '^Usage: vidro' "$work/out" || fail "--help does not show the usage"
grep -q -- '--dump' "$work/out" || fail "--help does not name --dump"
expect 0 -h
expect 0 --version
grep -Eq '^vidro [0-9]+\.[0-9]+' "$work/out" || fail "--version: $(cat "$work/out")"
expect 0 --dump "$work/ok.esc"
expect 0 --trace "$work/ok.esc"
expect 0 --print "$work/ok.esc"
[ "$(head -1 "$work/out")" = hello ] || fail "--print of ok.esc: $(head -1 "$work/out")"
# Options may stand between a mode and its file, and the file may be given as
# --mode=FILE; a file whose name begins with '-' comes after '--'.
expect 0 --dump --after 0 "$work/ok.esc"
grep -qx 'line 0' "$work/out" || fail "--dump --after 0 FILE: $(sed -n 2p "$work/out")"
expect 0 --print --color=never "$work/ok.esc"
[ "$(head -1 "$work/out")" = hello ] || fail "--print --color=never FILE: $(head -1 "$work/out")"
expect 0 --dump="$work/ok.esc" --after 1
cp "$work/ok.esc" "$work/-dash.esc"
(cd "$work" && "$vidro" --print -- -dash.esc >"$work/out" 2>"$work/err") || fail "--print -- -dash.esc: $(cat "$work/err")"
[ "$(head -1 "$work/out")" = hello ] || fail "--print -- -dash.esc: $(head -1 "$work/out")"

# One version, the About box's.
[ "$("$vidro" --version)" = "vidro 2.00" ] || fail "--version: $("$vidro" --version)"
# Help and version that cannot be written fail.
for args in --help --version "--export --help"; do
    # shellcheck disable=SC2086
    "$vidro" $args >/dev/full 2>"$work/err"
    [ $? -eq 1 ] || fail "vidro $args >/dev/full should fail with 1"
    grep -q "^vidro: cannot write" "$work/err" || fail "vidro $args >/dev/full: $(cat "$work/err")"
done
# What any mode has to say and cannot (a full standard output, or standard
# error where that is where it speaks) is a failure, status 1, with the
# reason where it can still be given; an export's output stays, as written.
mkdir "$work/set"
cp "$work/ok.esc" "$work/set/"
for case in "out --print $work/ok.esc" "out --trace $work/ok.esc" "out --list $work/set" \
    "err --list $work/set" "out --export-all $work/all $work/ok.esc" \
    "out --export $work/o.gif $work/ok.esc" "out --export $work/o.png $work/ok.esc" \
    "out --export $work/o.cast $work/ok.esc" "out --export $work/o.glyphs $work/ok.esc"; do
    read -r stream args <<<"$case"
    rm -rf "$work/all" "$work/o".*
    if [ "$stream" = out ]; then
        # shellcheck disable=SC2086
        "$vidro" $args >/dev/full 2>"$work/err"
    else
        # shellcheck disable=SC2086
        "$vidro" $args >"$work/out" 2>/dev/full
    fi
    status=$?
    [ $status -eq 1 ] || fail "vidro $args, standard $stream full: status $status, not 1"
    [ "$stream" = err ] || [ "$(cat "$work/err")" = "vidro: cannot write the output: No space left on \
device" ] || fail "vidro $args >/dev/full says: $(cat "$work/err")"
    case $args in
        --export-all*) output=$work/all/ok.gif ;;
        --export*) output=$(echo "$args" | cut -d' ' -f2) ;;
        *) output= ;;
    esac
    [ -z "$output" ] || [ -s "$output" ] || fail "vidro $args >/dev/full lost $output"
done
rm -rf "$work/all" "$work/o".*
# A closed standard stream stays closed to what the program opens later (no
# file takes its number): writing fails as on a full one, reading '-' says why.
for args in "--print $work/ok.esc" "--export $work/o.gif $work/ok.esc"; do
    # shellcheck disable=SC2086
    "$vidro" $args >&- 2>"$work/err"
    status=$?
    [ $status -eq 1 ] || fail "vidro $args >&-: status $status, not 1"
    [ "$(cat "$work/err")" = "vidro: cannot write the output: Bad file descriptor" ] ||
        fail "vidro $args >&- says: $(cat "$work/err")"
done
for mode in --print "--export $work/o.html"; do
    # shellcheck disable=SC2086
    "$vidro" $mode - <&- 2>"$work/err"
    [ $? -eq 1 ] || fail "vidro $mode - <&-: status not 1"
    [ "$(cat "$work/err")" = "vidro: cannot open '-': Bad file descriptor" ] ||
        fail "vidro $mode - <&- says: $(cat "$work/err")"
done
rm -f "$work/o".*

# An export to a format it does not know is bad usage.
expect 2 --export "$work/o.jpg" "$work/ok.esc"
expect 2 --export "$work/o" "$work/ok.esc"

# "-" is standard input in every mode.
for mode in --print --dump --trace; do
    "$vidro" "$mode" - <"$work/ok.esc" >"$work/stdin.out" 2>"$work/err" || fail "$mode -: $(cat "$work/err")"
    "$vidro" "$mode" "$work/ok.esc" >"$work/file.out"
    cmp -s "$work/stdin.out" "$work/file.out" || fail "$mode - differs from $mode FILE"
    printf 'hello\n' | "$vidro" "$mode" - >"$work/pipe.out" 2>"$work/err"
    cmp -s "$work/pipe.out" "$work/file.out" || fail "$mode - from a pipe: $(cat "$work/err")"
done
# Every export of a pipe is the export of the file, but for the name it
# shows ("-") and the second a recording was made. A page needs the web
# player in the build.
unstamp() { sed 's/"timestamp": [0-9]*/"timestamp": T/' "$@"; }
for ext in png gif webp cast glyphs html; do
    "$vidro" --export "$work/file.$ext" "$work/ok.esc" --quiet 2>/dev/null || continue
    cat "$work/ok.esc" | "$vidro" --export "$work/pipe.$ext" - --quiet 2>"$work/err" ||
        fail "--export OUT.$ext -: $(cat "$work/err")"
    sed 's/ok\.esc/-/g' "$work/file.$ext" | unstamp | cmp -s - <(unstamp "$work/pipe.$ext") ||
        fail "--export OUT.$ext - differs from the export of the file"
done

# NO_COLOR turns colour off for --print on a terminal; --color=always still wins.
printf '\033[31mred\n' >"$work/red.esc"
script -qec "'$vidro' --print '$work/red.esc'" /dev/null >"$work/tty.out" </dev/null
grep -q $'\033\\[' "$work/tty.out" || fail "--print on a terminal shows no colour"
NO_COLOR=1 script -qec "'$vidro' --print '$work/red.esc'" /dev/null >"$work/tty.out" </dev/null
grep -q $'\033\\[' "$work/tty.out" && fail "NO_COLOR: --print on a terminal still shows colour"
NO_COLOR=1 "$vidro" --print --color=always "$work/red.esc" | grep -q $'\033\\[' ||
    fail "NO_COLOR overrode --color=always"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "usage: all passed"

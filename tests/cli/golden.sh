#!/bin/bash
# Whole screens: every tests/data/golden/NAME.esc played with --dump must
# give NAME.dump exactly, and with --trace NAME.trace where there is one. The
# dumps were checked cell by cell by hand; the traces, line by line, against
# a separate model of the screen.
# Run as: bash golden.sh <vidro> <source dir>
set -u
vidro=$1
golden=$2/tests/data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
count=0
for esc in "$golden"/*.esc; do
    name=$(basename "$esc" .esc)
    count=$((count + 1))
    if ! "$vidro" --dump "$esc" >"$work/$name.dump"; then
        echo "FAIL: vidro --dump $esc exited $?"
        failures=$((failures + 1))
    elif ! diff -u "$golden/$name.dump" "$work/$name.dump" >"$work/diff"; then
        echo "FAIL: $name differs from its golden:"
        head -40 "$work/diff"
        failures=$((failures + 1))
    fi
    if [ -f "$golden/$name.trace" ] &&
        ! "$vidro" --trace "$esc" | diff -u "$golden/$name.trace" - >"$work/diff"; then
        echo "FAIL: the trace of $name differs from its golden:"
        head -20 "$work/diff"
        failures=$((failures + 1))
    fi
done
if [ "$count" -eq 0 ]; then
    echo "FAIL: no golden files in $golden"
    exit 1
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "golden: $count passed"

#!/bin/bash
# vidro --export-all: a batch of files, a folder and a ZIP archive with four
# workers; outputs that mirror the sources, never two on one name; the index
# and the contact sheet; a second run that converts nothing, and one that
# converts only what changed; failures listed, with exit status 1.
# Run as: bash export_all.sh <vidro> <source dir>
set -u
vidro=$1
source_dir=$2
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

src=$work/src
mkdir -p "$src/anims/sub" "$src/zipped"
for i in 1 2 3; do
    printf '\033[2J\033[1;3%dmframe %d\nline two\nline three\n' "$i" "$i" >"$src/anims/a$i.esc"
done
printf 'deep\n' >"$src/anims/sub/deep.ESC"
printf 'not an animation\n' >"$src/anims/readme.txt"
printf 'zipped one\n' >"$src/zipped/one.esc"
printf 'zipped two\nmore\n' >"$src/zipped/TWO.ESC"
(cd "$src/zipped" && zip -q "$src/games.zip" one.esc TWO.ESC)
# A file beside the folder with the same name as one inside it, and a
# second one named alike: the outputs stay apart.
printf 'lone\n' >"$src/a1.esc"
mkdir -p "$src/other"
printf 'other lone\n' >"$src/other/A1.ESC"

out=$work/out
"$vidro" --export-all "$out" -j 4 "$src/anims" "$src/games.zip" "$src/a1.esc" "$src/other/A1.ESC" \
    >"$work/first" 2>"$work/err1"
status=$?
[ $status -eq 0 ] || fail "first run exited $status: $(cat "$work/err1" "$work/first")"
grep -q '^8 converted, 0 up to date, 0 failed' "$work/first" || fail "first run: $(cat "$work/first")"
for f in anims/a1.gif anims/a2.gif anims/a3.gif anims/sub/deep.gif games.zip/one.gif \
    games.zip/TWO.gif a1.gif "A1~2.gif" thumbnails/anims/a1.png thumbnails/games.zip/TWO.png \
    index.json index.html; do
    [ -s "$out/$f" ] || fail "no $f in $(cd "$out" && find . -type f | sort | tr '\n' ' ')"
done
[ -e "$out/anims/readme.gif" ] && fail "readme.txt is no animation"
head -c 6 "$out/anims/a2.gif" | grep -q GIF89a || fail "a2.gif is no GIF"
head -c 8 "$out/thumbnails/anims/a2.png" | grep -q PNG || fail "the thumbnail is no PNG"
# Nothing half-written is left anywhere.
leftovers=$(find "$out" -name '*.part' -o -name '.vidro*' -o -name '*.tmp' | head -3)
[ -z "$leftovers" ] || fail "left behind: $leftovers"

# The index: every animation with its source, member, bytes, lines, duration,
# output and thumbnail.
python3 - "$out/index.json" <<'EOF' || fail "index.json"
import json, sys
index = json.load(open(sys.argv[1]))
rows = {(a["source"].split("/")[-1], a["member"]): a for a in index["animations"]}
assert len(rows) == 8, rows.keys()
two = rows[("games.zip", "TWO.ESC")]
assert two["bytes"] == 16 and two["lines"] == 2 and two["output"] == "games.zip/TWO.gif", two
assert two["thumbnail"] == "thumbnails/games.zip/TWO.png", two
# Two lines: one tick of 54.925 ms, then the last picture's hold.
assert two["duration"] > 0, two
assert rows[("anims", "sub/deep.ESC")]["output"] == "anims/sub/deep.gif"
assert rows[("A1.ESC", "")]["output"] == "A1~2.gif", rows[("A1.ESC", "")]
EOF
# The contact sheet links every output and shows every thumbnail, by paths
# that exist beside it.
for link in $(grep -o 'href="[^"]*"' "$out/index.html" | sed 's/href="//; s/"$//' | sort -u); do
    [ -e "$out/$(printf '%b' "${link//%/\\x}")" ] || fail "index.html links $link, which is missing"
done
[ "$(grep -c '<img' "$out/index.html")" -eq 8 ] || fail "index.html shows $(grep -c '<img' "$out/index.html") pictures"

# A second run converts nothing and touches no output.
stamp=$(stat -c %Y.%N "$out/anims/a1.gif")
sleep 1
"$vidro" --export-all "$out" -j 4 "$src/anims" "$src/games.zip" "$src/a1.esc" "$src/other/A1.ESC" \
    >"$work/second" 2>&1 || fail "second run: $(cat "$work/second")"
grep -q '^0 converted, 8 up to date, 0 failed' "$work/second" || fail "second run: $(cat "$work/second")"
[ "$(stat -c %Y.%N "$out/anims/a1.gif")" = "$stamp" ] || fail "the second run rewrote a1.gif"

# One source changed, one output removed, other options: only those convert.
printf 'changed\n' >>"$src/anims/a2.esc"
rm "$out/games.zip/one.gif"
"$vidro" --export-all "$out" "$src/anims" "$src/games.zip" "$src/a1.esc" "$src/other/A1.ESC" \
    >"$work/third" 2>&1 || fail "third run: $(cat "$work/third")"
grep -q '^2 converted, 6 up to date' "$work/third" || fail "third run: $(cat "$work/third")"
"$vidro" --export-all "$out" --cell 4x8 -j 4 "$src/a1.esc" >"$work/fourth" 2>&1
grep -q '^1 converted, 0 up to date' "$work/fourth" || fail "other options: $(cat "$work/fourth")"
# One file needs no more than one worker, whatever -j allows.
grep -q 'with 1 worker;' "$work/fourth" || fail "workers started: $(cat "$work/fourth")"

# A source that cannot be read fails alone: listed at the end, exit status 1,
# and the others still convert.
"$vidro" --export-all "$work/out2" -j 2 --format png "$src/a1.esc" "$src/games.zip::missing.esc" \
    >"$work/fifth" 2>&1
status=$?
[ $status -eq 1 ] || fail "a failure should give 1, not $status"
grep -q '^1 converted, 0 up to date, 1 failed' "$work/fifth" || fail "fifth run: $(cat "$work/fifth")"
grep -q 'missing.esc' "$work/fifth" || fail "the failure is not listed: $(cat "$work/fifth")"
head -c 8 "$work/out2/a1.png" | grep -q PNG || fail "--format png"

# --all: every file of a folder, its readme too.
"$vidro" --export-all "$work/out4" --all --format png "$src/anims" >"$work/sixth" 2>&1 ||
    fail "--all: $(cat "$work/sixth")"
grep -q '^5 converted, 0 up to date, 0 failed' "$work/sixth" || fail "--all: $(cat "$work/sixth")"
head -c 8 "$work/out4/anims/readme.png" | grep -q PNG || fail "--all made no readme.png"

# One worker converts file after file: what one file leaves behind (colours,
# a saved cursor, the screen) never shows in the next. Each output is the
# one a lone --export makes.
mkdir -p "$work/turns"
printf '\033[1;5;31;47mred on white\033[s\033[10;40H\033[7mreverse\n\033[2;1H\033[K\n' >"$work/turns/a.esc"
printf 'plain\n\033[u*\nsecond\n' >"$work/turns/b.esc"
"$vidro" --export-all "$work/out5" -j 1 "$work/turns" >"$work/seventh" 2>&1 || fail "turns: $(cat "$work/seventh")"
for f in a b; do
    "$vidro" --export "$work/$f.gif" --thumbnail "$work/$f.png" "$work/turns/$f.esc" >/dev/null 2>&1
    cmp -s "$work/out5/turns/$f.gif" "$work/$f.gif" || fail "$f.gif in a batch differs from its lone export"
    cmp -s "$work/out5/thumbnails/turns/$f.png" "$work/$f.png" || fail "$f's thumbnail differs"
done

# A worker that dies takes only its file with it; a new one converts the rest.
mkdir -p "$work/crash"
cp "$source_dir/examples/demo.esc" "$work/crash/a_long.esc"
printf 'b\n' >"$work/crash/b.esc"
printf 'c\n' >"$work/crash/c.esc"
"$vidro" --export-all "$work/out6" -j 1 "$work/crash" >"$work/eighth" 2>&1 &
batch=$!
# The batch's child, from /proc (no procps needed).
child_of() {
    local stat
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ ppid _ 2>/dev/null <"$stat" || continue
        [ "$ppid" = "$1" ] && { echo "$pid"; return; }
    done
}
worker=
for _ in $(seq 1 500); do
    worker=$(child_of "$batch")
    [ -n "$worker" ] && break
    sleep 0.01
done
[ -n "$worker" ] && kill -KILL "$worker"
wait "$batch"
status=$?
[ $status -eq 1 ] || fail "a killed worker should fail the batch with 1, not $status: $(cat "$work/eighth")"
grep -q '^2 converted, 0 up to date, 1 failed' "$work/eighth" || fail "killed worker: $(cat "$work/eighth")"
grep -q 'a_long.esc: the worker ended by signal 9' "$work/eighth" || fail "killed worker: $(cat "$work/eighth")"
[ -s "$work/out6/crash/c.gif" ] && [ ! -e "$work/out6/crash/a_long.gif" ] || fail "killed worker outputs"

# --format html: a page for each file, as --export x.html makes it, with a
# thumbnail on the contact sheet that links to it.
if "$vidro" --export "$work/probe.html" "$src/a1.esc" >/dev/null 2>&1; then
    "$vidro" --export-all "$work/out7" --format html "$src/anims" "$src/games.zip" >"$work/ninth" 2>&1 ||
        fail "html: $(cat "$work/ninth")"
    grep -q '^6 converted, 0 up to date, 0 failed' "$work/ninth" || fail "html: $(cat "$work/ninth")"
    "$vidro" --export "$work/a2.html" "$src/anims/a2.esc" >/dev/null
    cmp -s "$work/out7/anims/a2.html" "$work/a2.html" || fail "the batch's page differs from --export's"
    grep -q 'href="games.zip/TWO.html"' "$work/out7/index.html" || fail "the sheet links no page"
    head -c 8 "$work/out7/thumbnails/games.zip/TWO.png" | grep -q PNG || fail "no thumbnail of a page"
    python3 -c 'import json,sys; a=json.load(open(sys.argv[1]))["animations"]; assert all(x["output"].endswith(".html") for x in a), a' \
        "$work/out7/index.json" || fail "html index"
else
    # Without the web player: one message before anything is read or made.
    "$vidro" --export-all "$work/out7" --format html "$src/anims" "$src/games.zip" \
        >"$work/ninth" 2>"$work/ninth.err"
    status=$?
    [ $status -eq 1 ] || fail "html without the web player should give 1, not $status"
    [ "$(cat "$work/ninth.err")" = "vidro: this vidro was built without the web player (it needs \
Emscripten): no --format html; nothing converted" ] || fail "html without the web player: $(cat "$work/ninth.err")"
    [ ! -s "$work/ninth" ] && [ ! -e "$work/out7" ] || fail "html without the web player wrote something"
fi

# A folder of archives, as collections come: the animations in the archives,
# named folder/archive/member; an archive in one of them is not opened, and
# one without animations is said.
coll=$work/coll
mkdir -p "$coll/sub" "$work/pack"
printf 'packed one\n' >"$work/pack/one.esc"
printf 'packed two\n' >"$work/pack/TWO.ESC"
printf 'readme\n' >"$work/pack/readme.txt"
(cd "$work/pack" && zip -q "$coll/games.zip" one.esc TWO.ESC readme.txt &&
    zip -q "$coll/notes.zip" readme.txt && zip -q inner.zip one.esc &&
    zip -q "$coll/sub/more.zip" TWO.ESC inner.zip)
printf 'loose\n' >"$coll/loose.esc"
"$vidro" --export-all "$work/out8" -j 2 "$coll" >"$work/tenth" 2>"$work/tenth.err" ||
    fail "folder of archives: $(cat "$work/tenth" "$work/tenth.err")"
grep -q '^4 converted, 0 up to date, 0 failed' "$work/tenth" || fail "folder of archives: $(cat "$work/tenth")"
for f in coll/games.zip/one.gif coll/games.zip/TWO.gif coll/loose.gif coll/sub/more.zip/TWO.gif \
    thumbnails/coll/sub/more.zip/TWO.png; do
    [ -s "$work/out8/$f" ] || fail "no $f in $(cd "$work/out8" && find . -type f | sort | tr '\n' ' ')"
done
grep -q "^vidro: $coll/notes.zip: an archive with no .ESC file in it$" "$work/tenth.err" ||
    fail "an archive without animations is not said: $(cat "$work/tenth.err")"
python3 - "$work/out8/index.json" <<'EOF' || fail "index.json of a folder of archives"
import json, sys
rows = {a["member"]: a for a in json.load(open(sys.argv[1]))["animations"]}
assert set(rows) == {"games.zip::one.esc", "games.zip::TWO.ESC", "loose.esc", "sub/more.zip::TWO.ESC"}, rows
assert rows["sub/more.zip::TWO.ESC"]["output"] == "coll/sub/more.zip/TWO.gif", rows
EOF
"$vidro" --export-all "$work/out8" -j 2 "$coll" >"$work/tenth" 2>&1 &&
    grep -q '^0 converted, 4 up to date' "$work/tenth" || fail "folder of archives again: $(cat "$work/tenth")"
"$vidro" --export-all "$work/out9" --all --format png "$coll" >"$work/eleventh" 2>&1 ||
    fail "folder of archives, --all: $(cat "$work/eleventh")"
grep -q '^6 converted, 0 up to date, 0 failed' "$work/eleventh" || fail "folder of archives, --all: $(cat "$work/eleventh")"
grep -q "^vidro: $coll/sub/more.zip::inner.zip: an archive inside an archive is not opened$" \
    "$work/eleventh" || fail "the archive inside is not said: $(cat "$work/eleventh")"
# Nothing to convert at all is said too.
mkdir -p "$work/empty"
cp "$coll/notes.zip" "$work/empty/"
"$vidro" --export-all "$work/out10" "$work/empty" >"$work/twelfth" 2>&1
grep -q "'$work/empty' holds no animation files" "$work/twelfth" || fail "nothing to convert: $(cat "$work/twelfth")"

# PNGs of glyphs drawn before come from the glyph cache: the workers of a
# batch then start no Qt, and the pictures are those Qt drew.
(
    export XDG_CACHE_HOME=$work/cache
    unset FONTCONFIG_FILE FONTCONFIG_PATH FONTCONFIG_SYSROOT QT_QPA_FONTDIR
    "$vidro" --export-all "$work/png1" -j 1 --format png "$src/anims" >/dev/null 2>&1 ||
        fail "the PNG batch that fills the cache failed"
    # A Qt that cannot load: a worker that started it would fail its file.
    mkdir -p "$work/noqt"
    : >"$work/noqt/libQt6Core.so.6"
    LD_LIBRARY_PATH=$work/noqt "$vidro" --export-all "$work/png2" -j 2 --format png "$src/anims" \
        >"$work/png2.out" 2>&1 || fail "a worker started Qt for PNGs the cache holds: $(cat "$work/png2.out")"
    grep -q '^4 converted, 0 up to date, 0 failed, in .* with 2 workers' "$work/png2.out" ||
        fail "the PNG batch from the cache: $(cat "$work/png2.out")"
    for f in a1 a2 a3 sub/deep; do
        cmp -s "$work/png1/anims/$f.png" "$work/png2/anims/$f.png" || fail "$f.png from the cache differs"
    done
    exit "$failures"
) || failures=$((failures + 1))

# Bad usage.
"$vidro" --export-all "$work/out3" >/dev/null 2>&1
[ $? -eq 2 ] || fail "--export-all without a source should be bad usage"
"$vidro" --export-all "$work/out3" --format bmp "$src/a1.esc" >/dev/null 2>&1
[ $? -eq 2 ] || fail "--format bmp should be bad usage"

# The batch's index never overwrites a file it reads: an animation named
# index.html, an archive named index.json, or a link to either.
mkdir -p "$work/named"
cp "$src/a1.esc" "$work/named/index.html"
cp "$src/games.zip" "$work/named/index.json"
ln -s index.html "$work/named/link.esc"
cp "$work/named/index.html" "$work/named.orig"
for word in index.html index.json::one.esc link.esc; do
    "$vidro" --export-all "$work/named" "$work/named/$word" >/dev/null 2>"$work/err"
    [ $? -eq 2 ] || fail "a batch over its own index ($word) should be refused with 2"
    grep -q "is an input file; the batch's index would overwrite it; nothing converted" "$work/err" ||
        fail "a batch over its own index ($word) says: $(cat "$work/err")"
done
cmp -s "$work/named/index.html" "$work/named.orig" || fail "the batch overwrote its input index.html"
cmp -s "$work/named/index.json" "$src/games.zip" || fail "the batch overwrote its input index.json"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "export-all: all passed"

#!/bin/bash
# Archives and folders on the command line: every real archive of the shared
# corpus lists the members, with the sizes, that Debian's lha lists, and each
# member traces as the file lha extracts; --list's format and summary; a
# Shift_JIS-named folder; a member too large to play.
# Run as: bash archives.sh <vidro> <source dir>
set -u
vidro=$1
source_dir=$2
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# --list: SIZE, a TAB, ARCHIVE::MEMBER or FOLDER/FILE; the summary on stderr.
mkdir -p "$work/set/sub" "$work/$(printf '\x83\x51\x81\x5b\x83\x80')"
printf 'ab\n' >"$work/set/b10.esc"
printf 'a\n' >"$work/set/b9.esc"
printf 'sub\r\n' >"$work/set/sub/c.ESC"
printf 'x\n' >"$work/$(printf '\x83\x51\x81\x5b\x83\x80')/$(printf '\x95\x5c\x8e\xa6').ESC"
"$vidro" --list "$work/set" "$work/$(printf '\x83\x51\x81\x5b\x83\x80')" >"$work/out" 2>"$work/err" ||
    fail "--list of two folders exited $?"
printf '2\t%s\n3\t%s\n5\t%s\n2\t%s\n' "$work/set/b9.esc" "$work/set/b10.esc" "$work/set/sub/c.ESC" \
    "$work/ゲーム/表示.ESC" >"$work/expected"
diff -u "$work/expected" "$work/out" || fail "--list of folders: natural order, names shown as UTF-8"
echo "4 files, 12 bytes in 2 sources" | diff -u - "$work/err" || fail "--list summary"
"$vidro" --trace "$work/ゲーム/表示.ESC" >/dev/null 2>&1 && fail "the shown name is not the file's name"
"$vidro" --trace "$work/$(printf '\x83\x51\x81\x5b\x83\x80/\x95\x5c\x8e\xa6').ESC" >/dev/null ||
    fail "a Shift_JIS-named file plays by its bytes"

# The same folder packed as ZIP, tar and 7z lists the same files and plays
# its members.
(cd "$work/set" && zip -qr "$work/set.zip" . && tar -czf "$work/set.tgz" b10.esc b9.esc sub &&
    { ! command -v 7z >/dev/null || 7z a -bso0 -bsp0 "$work/set.7z" . >/dev/null; })
for packed in "$work/set.zip" "$work/set.tgz" "$work/set.7z"; do
    [ -f "$packed" ] || continue
    "$vidro" --list "$packed" 2>/dev/null | sed "s|::|/|; s|$packed|SET|" >"$work/out"
    printf '2\tSET/b9.esc\n3\tSET/b10.esc\n5\tSET/sub/c.ESC\n' | diff -u - "$work/out" ||
        fail "--list $(basename "$packed")"
    "$vidro" --print "$packed::sub/c.ESC" | head -1 | grep -qx sub || fail "$(basename "$packed")::sub/c.ESC plays"
    # A member's name as --list prints it lists that member again.
    "$vidro" --list "$packed::sub/c.ESC" 2>/dev/null | sed "s|::|/|; s|$packed|SET|" >"$work/out"
    printf '5\tSET/sub/c.ESC\n' | diff -u - "$work/out" || fail "--list $(basename "$packed")::sub/c.ESC"
    "$vidro" --list "$packed::no.esc" >/dev/null 2>"$work/err" && fail "--list of a missing member succeeded"
    grep -q "holds no member named 'no.esc'" "$work/err" || fail "--list of a missing member says: $(cat "$work/err")"
done

# A member over 256 MiB is refused by its size, before it is decoded.
if command -v zip >/dev/null; then
    head -c 300000000 /dev/zero | (cd "$work" && zip -q bomb.zip -) || fail "zip could not make the bomb"
    "$vidro" --trace "$work/bomb.zip::-" >/dev/null 2>"$work/err" && fail "a 300 MB member played"
    grep -q "cannot open '$work/bomb.zip::-': it is too large to play: 300000000 bytes, more than 256 MiB" \
        "$work/err" || fail "the bomb's message: $(cat "$work/err"); the bomb: $(ls -l "$work/bomb.zip" 2>&1)"
fi

# The real archives, against lha (package lhasa).
corpus="$(dirname "$source_dir")/shared/corpus/archives"
if [ ! -d "$corpus" ] || ! command -v lha >/dev/null; then
    echo "SKIP: no corpus at $corpus, or no lha"
    [ "$failures" -eq 0 ] || exit 1
    exit 77
fi
# SIZE<TAB>NAME lines as KEY<TAB>SIZE<TAB>NAME, sorted by key.
key() {
    awk -F'\t' '{ k = tolower($2); sub(/^.*\.\.\//, "", k); print k "\t" $1 "\t" $2 }' | LC_ALL=C sort
}
archives=0
members=0
for archive in "$corpus"/*.lzh "$corpus"/*.lzs "$corpus"/*.pma; do
    [ -f "$archive" ] || continue
    archives=$((archives + 1))
    # lha's listing and vidro's, each as KEY, SIZE and NAME, joined on the
    # key: the name without regard to case (lha lower-cases old names) and
    # without what a ".." takes away (lha drops it; vidro keeps the stored
    # name, which is never made a path).
    lha l "$archive" 2>/dev/null | awk '
        # The columns are where the dashes of the first rule are: the size
        # is the third, the name the sixth, to the end of the line.
        /^-----/ {
            if (part++ == 0) {
                n = 0
                for (i = 1; i <= length($0); i++) {
                    if (substr($0, i, 1) == "-" && (i == 1 || substr($0, i - 1, 1) == " ")) start[++n] = i
                    if (substr($0, i, 1) == "-") end[n] = i
                }
            }
            next
        }
        part == 1 && $0 !~ /^[ld]/ {
            size = substr($0, start[3], end[3] - start[3] + 1)
            gsub(/ /, "", size)
            name = substr($0, start[6])
            if (name !~ /\/$/) print size "\t" name
        }' | key >"$work/lha"
    "$vidro" --list "$archive" 2>/dev/null | sed "s|\t.*::|\t|" | key >"$work/vidro"
    cut -f1,2 "$work/lha" | diff -u - <(cut -f1,2 "$work/vidro") >"$work/diff" ||
        fail "$(basename "$archive"): --list differs from lha l: $(cat "$work/diff")"
    # Each member traces as the file lha extracts (a member of more than
    # 200 KB, whose trace takes long, gives the same dump after its first
    # 5000 lines: its CRC, checked before it plays, covers the rest); where
    # lha finds the member damaged, or cannot unpack its method (the liblhasa
    # 0.3.1 of Debian 12 has no -lh2- and -lh3-), vidro refuses it and says which.
    while IFS=$'\t' read -r _ size name ours; do
        members=$((members + 1))
        if lha -pq "$archive" "$name" >"$work/member" 2>/dev/null &&
            lha t "$archive" "$name" >/dev/null 2>&1; then
            mode=(--trace)
            [ "$size" -gt 200000 ] && mode=(--dump --after 5000)
            "$vidro" "${mode[@]}" "$work/member" >"$work/expected"
            "$vidro" "${mode[@]}" "$archive::$ours" >"$work/out" 2>"$work/err" ||
                fail "$(basename "$archive")::$ours: $(cat "$work/err")"
            cmp -s "$work/expected" "$work/out" ||
                fail "$(basename "$archive")::$ours: ${mode[*]} differs from lha's file"
        else
            "$vidro" --trace "$archive::$ours" >/dev/null 2>"$work/err" &&
                fail "$(basename "$archive")::$ours played though lha finds it damaged"
            grep -Eq "it is damaged|packed by the method -lh[23]-, which this system's liblhasa \
cannot unpack" "$work/err" ||
                fail "$(basename "$archive")::$ours: $(cat "$work/err")"
        fi
    done < <(join -t $'\t' -o 1.1,1.2,1.3,2.3 "$work/lha" "$work/vidro")
done
# A method liblhasa cannot unpack is said as such, not as damage.
for method in 2 3; do
    archive=$corpus/unlha32__lh$method.lzh
    [ -f "$archive" ] && [ -z "$(lha -pq "$archive" 2>/dev/null)" ] || continue
    "$vidro" --trace "$archive::LICENSE.MIT" >/dev/null 2>"$work/err" &&
        fail "$(basename "$archive") played"
    grep -q "it is packed by the method -lh$method-, which this system's liblhasa cannot unpack$" \
        "$work/err" || fail "$(basename "$archive"): $(cat "$work/err")"
done
echo "$archives archives, $members members compared with lha"
[ "$archives" -gt 0 ] || fail "no archives in $corpus"
[ "$failures" -eq 0 ]

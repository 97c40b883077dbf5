#!/bin/bash
# A PNG from the glyph cache is the PNG the window system draws, byte for
# byte, and the program then starts no Qt; a cache that is damaged is
# ignored (the window system draws the picture) and made again.
# Run as: bash png_cache.sh <vidro> <source dir> [corpus dir]
set -u
vidro=$(realpath "$1")
source=$(realpath "$2")
corpus=${3:-$source/../shared/corpus}
. "$(dirname "${BASH_SOURCE[0]}")/../cli/harness.sh"
cd "$work" || exit 1
export XDG_CACHE_HOME=$work/cache
unset FONTCONFIG_FILE FONTCONFIG_PATH FONTCONFIG_SYSROOT QT_QPA_FONTDIR

# Every colour on every background, bold, reverse and underline; box
# drawing; kanji and the CP932 extensions; a lead byte in column 79 (its
# pair goes on at column 0 of the next row); a pair overwritten by half.
{
    printf '\033[2J'
    for fg in 30 31 32 33 34 35 36 37; do
        for bg in 40 41 42 43 44 45 46 47; do printf '\033[%d;%dmAg' $fg $bg; done
        printf '\033[1m B\033[7m R\033[4m U\033[0m\n'
    done
    printf '\033[10;1H\204\237\204\240\204\241\204\242\204\243\204\244\204\245\204\246'
    printf '\204\247\204\250\204\251\204\252\204\253\204\254\204\255\204\256\204\276\n'
    printf '\033[11;1H\223\372\226\173\214\352 \207\100\207\124 \355\100 \372\100\n'
    printf '\033[12;79H\033[33;44m\223\372\226\173\n'
    printf '\033[14;1H\033[7m\223\372\226\173\033[14;2HX\033[0m\n'
    printf '\033[15;80H\202\240\033[25;79H\223\372\n'
} > cells.esc

# Makes the PNG twice: with an empty cache (the window system draws it)
# and with the shared cache, filled first; the second must start no Qt.
check() {
    local name=$1
    shift
    rm -rf fresh
    XDG_CACHE_HOME=$work/fresh "$vidro" --export qt.png "$@" --quiet 2> err ||
        { fail "$name: the export failed: $(cat err)"; return; }
    "$vidro" --export fill.png "$@" --quiet 2> err || { fail "$name: fill: $(cat err)"; return; }
    LD_DEBUG=files "$vidro" --export cached.png "$@" --quiet 2> err ||
        { fail "$name: from the cache: $(grep -v '^ *[0-9]*:' err)"; return; }
    grep -q 'libQt6' err && fail "$name: the second PNG started Qt"
    cmp -s qt.png cached.png || fail "$name: the PNG from the cache differs from Qt's"
    cmp -s qt.png fill.png || fail "$name: the PNG that filled the cache differs from Qt's"
}

pictures=("cells.esc" "cells.esc --at 9" "cells.esc --cell 12x24"
    "$source/examples/demo.esc" "$source/examples/demo.esc --at 400")
if [ -d "$corpus" ]; then
    while IFS= read -r file; do pictures+=("$file"); done < <(find "$corpus" -maxdepth 2 -type f \
        \( -iname '*.ans' -o -name '*.vt' \) | sort | head -n 12)
fi
for antialias in "" "--no-antialias"; do
    for picture in "${pictures[@]}"; do
        # shellcheck disable=SC2086
        check "$picture $antialias" $picture $antialias
    done
done

# A damaged cache is never trusted: the window system draws the same
# picture, and the cache is made again for the next one.
cache=$(echo "$XDG_CACHE_HOME"/vidro/glyphs-8x16-smooth)
[ -s "$cache" ] || fail "no cache at $cache"
cp "$cache" good
size=$(stat -c %s good)
"$vidro" --export qt.png cells.esc --quiet
damage() {
    case $1 in
        empty) : > "$cache" ;;
        half) head -c $((size / 2)) good > "$cache" ;;
        short) head -c $((size - 1)) good > "$cache" ;;
        longer) { cat good; printf x; } > "$cache" ;;
        flipped) cp good "$cache" && printf '\377' | dd of="$cache" bs=1 seek=$((size - 200)) conv=notrunc 2> /dev/null ;;
        header) cp good "$cache" && printf 'X' | dd of="$cache" bs=1 seek=1 conv=notrunc 2> /dev/null ;;
        noise) head -c "$size" /dev/urandom > "$cache" ;;
        folder) rm -f "$cache" && mkdir "$cache" ;;
    esac
}
for kind in empty half short longer flipped header noise folder; do
    damage $kind
    LD_DEBUG=files "$vidro" --export damaged.png cells.esc --quiet 2> err ||
        fail "$kind cache: the export failed"
    grep -q 'libQt6' err || fail "$kind cache: trusted instead of drawn again"
    cmp -s qt.png damaged.png || fail "$kind cache: the picture differs"
    if [ $kind = folder ]; then
        rmdir "$cache"
        continue
    fi
    LD_DEBUG=files "$vidro" --export again.png cells.esc --quiet 2> err
    grep -q 'libQt6' err && fail "$kind cache: not made again"
    cmp -s qt.png again.png || fail "$kind cache: the picture from the new cache differs"
done

# Standard input takes the same paths as a file: with the glyphs cached it
# starts no Qt; with a glyph missing Qt draws the picture and caches it.
"$vidro" --export warm.png cells.esc --quiet || fail "warm.png failed"
cat cells.esc | LD_DEBUG=files "$vidro" --export pipe.png - --quiet 2> err ||
    fail "a PNG of standard input failed: $(grep -v '^ *[0-9]*:' err)"
grep -q 'libQt6' err && fail "a PNG of standard input started Qt with every glyph cached"
cmp -s qt.png pipe.png || fail "the PNG of standard input differs"
export XDG_CACHE_HOME=$work/partial
printf 'only ASCII\n' | "$vidro" --export ascii.png - --quiet || fail "ascii.png failed"
[ -s partial/vidro/glyphs-8x16-smooth ] || fail "a PNG of standard input cached no glyphs"
"$vidro" --export partial.png - --quiet < cells.esc || fail "a PNG of standard input failed"
cmp -s qt.png partial.png || fail "the PNG of standard input with glyphs missing differs"
LD_DEBUG=files "$vidro" --export again.png - --quiet < cells.esc 2> err
grep -q 'libQt6' err && fail "standard input's glyphs were not added to the cache"
cmp -s qt.png again.png || fail "the PNG of standard input from the cache differs"

# The first PNG of glyphs not yet cached reads its file once: the program
# plays it, and Qt only draws what was played.
if strace -o /dev/null true 2> /dev/null; then
    rm -rf partial
    printf 'only ASCII\n' > ascii.esc
    "$vidro" --export ascii.png ascii.esc --quiet || fail "ascii.png failed"
    # (LeakSanitizer cannot work under a tracer.)
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -e trace=read -o trace \
        "$vidro" --export once.png cells.esc --quiet ||
        fail "the PNG of new glyphs failed under strace"
    # The file is small: one read of its first bytes (ESC [2J) is one play.
    plays=$(grep -c 'read([0-9]*, "\\33\[2J' trace)
    [ "$plays" -eq 1 ] || fail "the PNG of new glyphs read its file $plays times, not once"
    cmp -s qt.png once.png || fail "the PNG of new glyphs differs"
else
    echo "note: strace cannot trace here; the check that the file is read once is left out"
fi
export XDG_CACHE_HOME=$work/cache
"$vidro" --export cells.esc cells.esc 2> /dev/null
[ $? -eq 2 ] || fail "the input as the output should be refused with 2"
"$vidro" --export x.png missing.esc 2> err
[ $? -eq 1 ] && grep -q "cannot open 'missing.esc'" err || fail "a missing input: $(cat err)"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))

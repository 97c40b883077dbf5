#!/bin/bash
# vidro --export as a user runs it: no display needed, usage errors, a full
# disk that leaves nothing behind, the progress bar on a terminal only.
# Run as: bash export_cli.sh <vidro> <source dir>
set -u
vidro=$1
. "$(dirname "${BASH_SOURCE[0]}")/../cli/harness.sh"
cd "$work" || exit 1

# Enough lines for a few hundred frames.
for ((i = 0; i < 600; i++)); do
    printf '\033[%d;%dH\033[3%dmline %d \202\240\n' $((i % 25 + 1)) $((i % 60 + 1)) $((i % 8)) "$i"
done > anim.esc

# No display: the export picks Qt's offscreen platform, whatever the
# environment says.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$vidro" --export a.gif anim.esc 2> err
[ $? -eq 0 ] || fail "export without a display: $(cat err)"
[ -s a.gif ] || fail "no a.gif"
[ ! -s err ] || fail "export without a terminal wrote to stderr: $(cat err)"
[ "$(head -c 6 a.gif)" = GIF89a ] || fail "a.gif is not a GIF"

# Usage errors: exit 2, nothing written.
for args in "--export" "--export x.gif" "--export x.gif anim.esc more.esc" \
    "--export x.gif anim.esc --cell 0x16" "--export x.gif anim.esc --tick-ms 0" \
    "--export x.gif anim.esc --at 3" "--export x.png anim.esc --loop 2" \
    "--export x.gif anim.esc --from 5 --to 4" "--export x.gif anim.esc --bogus"; do
    # shellcheck disable=SC2086
    "$vidro" $args > /dev/null 2> err
    [ $? -eq 2 ] || fail "'$args' should be a usage error"
    grep -q '^vidro: ' err || fail "'$args' says nothing"
done
[ ! -e x.gif ] && [ ! -e x.png ] || fail "a usage error wrote a file"

# Every format lasts until the last line shows, then the end hold, also when
# the last lines change nothing: four lines that draw (two ticks of 55 ms),
# twenty that only move the cursor (ten ticks), a hold of 1 s.
{
    printf 'a\nb\nc\nd\n'
    for ((i = 0; i < 20; i++)); do printf '\033[H\n'; done
} > still.esc
for out in s.gif s.webp s.cast; do
    "$vidro" --export $out still.esc --end-hold 1 > sum 2>&1 || fail "$out: $(cat sum)"
    grep -q "^vidro: wrote $out: .* 0:01.7 long" sum || fail "$out is not 1.66 s long: $(cat sum)"
done

# A full disk (a file size limit here): exit 1, the old output kept, no
# temporary file left.
echo old > full.gif
(
    trap '' XFSZ
    ulimit -f 8
    exec "$vidro" --export full.gif anim.esc
) 2> err
[ $? -eq 1 ] || fail "a full disk should fail with 1"
grep -q "cannot write 'full.gif'" err || fail "full disk message: $(cat err)"
[ "$(cat full.gif)" = old ] || fail "a failed export changed full.gif"
[ -z "$(ls -A | grep '^\.')" ] || fail "temporary files left: $(ls -A)"

# The input as the output, under any name, is refused before anything is
# written (status 2), and the input stays as it was.
cp anim.esc same.gif
ln same.gif hard.gif
ln -s same.gif soft.gif
# Also on standard input, and for an archive's member (the archive is the
# input file), whatever the archive is called.
cp anim.esc member.esc
zip -q zipped.gif member.esc
cp zipped.gif zipped.orig
for words in "same.gif same.gif" "hard.gif same.gif" "soft.gif same.gif" "same.gif -" \
    "zipped.gif zipped.gif::member.esc"; do
    # shellcheck disable=SC2086
    "$vidro" --export $words < same.gif 2> err
    [ $? -eq 2 ] || fail "--export $words should be refused with 2"
    grep -q "is the input file; it would be overwritten (try 'vidro --help')$" err ||
        fail "same-file message: $(cat err)"
    cmp -s same.gif anim.esc || fail "--export $words changed the input"
    cmp -s zipped.gif zipped.orig || fail "--export $words changed the archive"
done
# The thumbnail is an output too: never the input (under any name) nor the
# output itself, and an empty name is no name.
ln -s out.gif out-link.png
for thumbnail in same.gif hard.gif soft.gif out.gif ./out.gif out-link.png ''; do
    rm -f out.gif
    "$vidro" --export out.gif --thumbnail="$thumbnail" same.gif 2> err
    [ $? -eq 2 ] || fail "--thumbnail '$thumbnail' should be refused with 2: $(cat err)"
    grep -Eq "(is the input file; it would be overwritten|is the output; the thumbnail would \
overwrite it|--thumbnail takes the name of a PNG to write, not '') \(try 'vidro --help'\)$" err ||
        fail "--thumbnail '$thumbnail' says: $(cat err)"
    cmp -s same.gif anim.esc || fail "--thumbnail '$thumbnail' changed the input"
    [ ! -e out.gif ] || fail "--thumbnail '$thumbnail' wrote the output"
done
rm out-link.png
# A directory as the output, a folder that is not there, or a name longer
# than a folder can hold (256 bytes; 255 is fine, see codec_test), is refused
# before the endless input is rendered.
mkdir dir.gif dir.png
long=$(printf 'n%.0s' $(seq 252))
for out in dir.gif dir.png nowhere/x.gif nowhere/x.png $long.gif $long.png; do
    timeout 20 "$vidro" --export $out /dev/zero 2> err
    [ $? -eq 1 ] || fail "--export $out should fail with 1 at once"
    grep -Eq "cannot write '$out': (Is a directory|No such file or directory|File name too long)$" \
        err || fail "--export $out says: $(cat err)"
done

# A page and an atlas are made from the whole file, so an input past the
# limit is refused (status 1), read no further, and leaves nothing; a file
# says so before it is read. A build without the web player makes no page.
truncate -s 300M huge.esc
mkdir big
exts=glyphs
"$vidro" --export big/ok.html anim.esc --quiet 2> /dev/null && exts="glyphs html"
rm -f big/ok.html
for ext in $exts; do
    for how in file redirect pipe; do
        case $how in
            file) timeout 60 "$vidro" --export big/x.$ext huge.esc 2> err ;;
            redirect) timeout 60 "$vidro" --export big/x.$ext - < huge.esc 2> err ;;
            pipe) cat huge.esc | timeout 60 "$vidro" --export big/x.$ext - 2> err ;;
        esac
        status=$?
        [ $status -eq 1 ] || fail "--export x.$ext of a 300 MiB $how: status $status, not 1"
        grep -q "is too large: more than 256 MiB" err || fail "--export x.$ext, $how: $(cat err)"
        [ -z "$(ls -A big)" ] || fail "--export x.$ext of a 300 MiB $how left $(ls -A big)"
        rm -f big/x.$ext
    done
done
rm huge.esc
# What only its end tells (a pipe) is not given the whole limit at once: with
# an address space smaller than the limit, the page of a short pipe is made.
# (A sanitized program, which reserves far more, cannot start so limited.)
if (ulimit -v 250000 && "$vidro" --version) > /dev/null 2>&1; then
    for ext in $exts; do
        cat anim.esc | (ulimit -v 250000 && "$vidro" --export small.$ext - --quiet) 2> err ||
            fail "--export x.$ext of a short pipe in 250 MB of address space: $(cat err)"
        [ -s small.$ext ] || fail "--export x.$ext of a short pipe wrote nothing"
    done
fi

# An output that is a FIFO or a device (or a link to one) is written in
# place, never replaced by a file: the reader gets the bytes; a FIFO with
# no reader is said at once. Device nodes need root to make.
mkfifo pipe.png
cat pipe.png > got.png &
reader=$!
# The export opens a FIFO without waiting, so the reader must be there
# first: it waits in its open for a writer.
for _ in $(seq 200); do
    [ "$(cat /proc/$reader/wchan 2>/dev/null)" = wait_for_partner ] && break
    sleep 0.05
done
if ! timeout 20 "$vidro" --export pipe.png anim.esc --quiet 2> err; then
    fail "--export FIFO: $(cat err)"
    : > pipe.png  # the reader's end, so that it does not wait for ever
fi
wait $reader
"$vidro" --export file.png anim.esc --quiet
cmp -s got.png file.png || fail "the FIFO's reader did not get the PNG"
[ -p pipe.png ] || fail "the FIFO was replaced"
timeout 20 "$vidro" --export pipe.png pipe.png 2> err
[ $? -eq 2 ] || fail "a FIFO as its own output should be refused with 2: $(cat err)"
timeout 20 "$vidro" --export pipe.png anim.esc 2> err
[ $? -eq 1 ] || fail "a FIFO without a reader: status not 1"
grep -q "cannot write 'pipe.png': No such device or address" err || fail "no reader: $(cat err)"
if mknod null.gif c 1 3 2> /dev/null; then
    ln -s null.gif linked.gif
    for out in null.gif linked.gif; do
        "$vidro" --export "$out" anim.esc --quiet 2> err || fail "--export $out: $(cat err)"
        [ -c null.gif ] || fail "--export $out replaced the device: $(ls -l null.gif)"
    done
    [ -L linked.gif ] || fail "the link to the device was replaced"
fi

# No signal, not even SIGKILL, leaves a temporary file behind.
mkdir sig
for signal in KILL QUIT USR1 TERM; do
    (ulimit -c 0; exec "$vidro" --export sig/s.gif /dev/zero) 2> /dev/null &
    pid=$!
    sleep 0.5
    kill -s $signal $pid
    wait $pid 2> /dev/null
    [ -z "$(ls -A sig)" ] || fail "SIG$signal left $(ls -A sig)"
done

# The progress bar shows on a terminal, and --quiet silences it.
script -qec "'$vidro' --export t.gif anim.esc" /dev/null > tty.out < /dev/null
grep -Eq '\] +[0-9]+%  [0-9]+ frames  [0-9]+:[0-9]{2} elapsed' tty.out ||
    fail "no progress bar on a terminal: $(cat -v tty.out)"
script -qec "'$vidro' --export q.gif anim.esc --quiet" /dev/null > quiet.out < /dev/null
! grep -q 'frames' quiet.out || fail "--quiet still shows the progress bar"
cmp -s t.gif q.gif || fail "the progress bar changed the output"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))

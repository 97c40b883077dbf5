#!/usr/bin/env bash
# End to end: the real player under Xvfb, driven with xdotool as a person
# would drive it. It opens the demo, the caption names it, the system
# menu's "Pause" freezes the picture and "Continue" moves it on, and the
# menu's "Close" ends the program with exit status 0; unquoted words with
# blanks name one file. A folder plays as a playlist: PageDown and PageUp
# step through it, the next file starts after the hold, and after the last
# one the player stays there. File Change lists and opens a Shift_JIS name.
# A range read on from standard input ends on the picture of the file's.
#
# Usage: run.sh VIDRO SOURCE_DIR
set -euo pipefail
vidro="$(realpath "$1")"
source_dir="$(realpath "$2")"

for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d /tmp/vidro-e2e-XXXXXX)"
xvfb_pid=""
player_pid=""
cleanup() {
  if [ -n "$player_pid" ]; then kill "$player_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  [ -f "$work/player.log" ] && sed 's/^/  player: /' "$work/player.log" >&2
  if [ -n "$xvfb_pid" ] && ! kill -0 "$xvfb_pid" 2>/dev/null; then echo "  Xvfb has ended" >&2; fi
  [ -s "$work/xvfb.log" ] && tail -5 "$work/xvfb.log" | sed 's/^/  Xvfb: /' >&2
  exit 1
}

# A display of our own: Xvfb picks a free number itself and writes it out,
# so test runs side by side never share a server. -noreset: by default the
# server resets when its last client goes, and a player started just after
# another was killed could find no display while it did.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 200); do
  # The number is whole once its line has ended.
  read -r display <"$work/display" && break
  display=""
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Its socket appears before it serves; wait until it answers a client.
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# The bundled demo, played from its folder by its bare name.
cp "$source_dir/examples/demo.esc" "$work/demo.esc"
cd "$work"
# Sets window to the player's window, the one whose caption matches the
# regular expression $1, once it appears (within 10 s).
find_window() {
  window=""
  for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && return 0
    kill -0 "$player_pid" 2>/dev/null || fail "the player ended before a window '$1' appeared"
    sleep 0.1
  done
  fail "no window with a caption '$1'"
}

# Under LeakSanitizer the system's D-Bus and font libraries keep allocations
# for the life of the process.
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Without the status overlay, which the pointer's moves would show and which
# fades while the picture is compared.
"$vidro" --no-overlay demo.esc >"$work/player.log" 2>&1 &
player_pid=$!

find_window '^VIDRO - DEMO\.ESC$'

shot() { import -window "$window" "$work/$1.png"; }
# The number of pixels that differ between two screenshots.
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true; }

# Opens the system menu with a right click and chooses the item that Up
# pressed n times selects (Up from no selection goes to the last item;
# grayed items are passed over).
choose() {
  local ups=$1
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$window"
    xdotool mousemove 120 120
    sleep 0.2
    xdotool click 3
    for _ in $(seq 20); do
      local under
      under="$(xdotool getmouselocation | sed -n 's/.*window:\([0-9]*\).*/\1/p')"
      if [ -n "$under" ] && [ "$under" != "$window" ]; then
        for _ in $(seq "$ups"); do xdotool key Up; sleep 0.05; done
        xdotool key Return
        sleep 0.3
        return 0
      fi
      sleep 0.1
    done
  done
  fail "the system menu did not open"
}

sleep 1
shot a; sleep 1; shot b
[ "$(differing a b)" != "0" ] || fail "the picture does not move while playing"

# Playing: from the bottom, About..., File Change, Endres, then Pause (RePlay
# and Continue are grayed).
choose 4
shot c; sleep 1; shot d
[ "$(differing c d)" = "0" ] || fail "the picture moves after Pause ($(differing c d) pixels)"

# Paused: About..., File Change, Endres, then Continue.
choose 4
sleep 0.5
shot e; sleep 1; shot f
[ "$(differing e f)" != "0" ] || fail "the picture does not move after Continue"
[ "$(differing d f)" != "0" ] || fail "the picture did not move on from where it paused"

# Playing again: About..., File Change, Endres, Pause, Font Change, Close.
choose 6
status=0
for _ in $(seq 100); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$player_pid" 2>/dev/null && fail "the player did not end after Close"
wait "$player_pid" || status=$?
player_pid=""
[ "$status" -eq 0 ] || fail "the player ended with status $status"

# Unquoted words name one file: "vidro my demo.esc" plays "my demo.esc".
cp demo.esc "my demo.esc"
"$vidro" my demo.esc >"$work/player.log" 2>&1 &
player_pid=$!
find_window '^VIDRO - MY DEMO\.ESC$'
kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""

# A playlist of a folder's three files, in natural order: a long first file
# (half a minute), a second of two seconds and a last of one line, with a
# hold of half a second.
mkdir list
for i in $(seq 1000); do echo "line $i"; done >list/1.esc
for i in $(seq 60); do echo "two $i"; done >list/2.esc
printf 'three\n' >list/10.esc
"$vidro" --no-overlay --hold 0.5 list >"$work/player.log" 2>&1 &
player_pid=$!
caption() { xdotool getwindowname "$window" 2>/dev/null || true; }
# Waits up to 10 s for the caption to read $1.
wait_caption() {
  for _ in $(seq 100); do
    [ "$(caption)" = "$1" ] && return 0
    kill -0 "$player_pid" 2>/dev/null || fail "the playlist ended waiting for '$1'"
    sleep 0.1
  done
  fail "the caption is '$(caption)', not '$1'"
}
find_window '^VIDRO - LIST/'
wait_caption "VIDRO - LIST/1.ESC (1/3)"
key() {
  xdotool windowfocus --sync "$window"
  xdotool key "$1"
}
# The first file plays for half a minute: only PageDown moves on from it.
key Next
wait_caption "VIDRO - LIST/2.ESC (2/3)"
# After the second and the hold, the last one starts by itself.
wait_caption "VIDRO - LIST/10.ESC (3/3)"
# After the last file the player stays there, well past the hold, and
# PageDown has nowhere to go; PageUp goes back.
sleep 2
key Next
sleep 0.5
[ "$(caption)" = "VIDRO - LIST/10.ESC (3/3)" ] || fail "after the last file: '$(caption)'"
kill -0 "$player_pid" 2>/dev/null || fail "the player ended after the last file"
key Prior
wait_caption "VIDRO - LIST/2.ESC (2/3)"
kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""

# File Change (the O key) lists a file whose name is Shift_JIS bytes as its
# characters, and the name typed so opens it.
printf 'one\n' >"$(printf '\x83\x65\x83\x58\x83\x67.esc')"
"$vidro" --no-overlay demo.esc >"$work/player.log" 2>&1 &
player_pid=$!
find_window '^VIDRO - DEMO\.ESC$'
key o
find_window '^VIDRO$'
dialog=$window
# xdotool maps a spare key to each character that is not on the keyboard;
# on a loaded machine the player can read a key after it was mapped back
# and lose that character. The dialog then says there is no such file and
# selects the name, so it is typed again.
for _ in 1 2 3; do
  xdotool windowfocus --sync "$dialog" 2>/dev/null || break
  xdotool type --delay 30 'テスト.esc'
  xdotool key Return
  for _ in $(seq 30); do
    [ -n "$(xdotool search --onlyvisible --name '^VIDRO - テスト\.ESC$' 2>/dev/null)" ] && break 2
    sleep 0.1
  done
done
find_window '^VIDRO - テスト\.ESC$'
kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""
# --from and --to on standard input, read on as the stream comes, end on the
# picture that the same range of the file ends on.
range_shot() {
  local name=$1 file=$2 input=$3
  "$vidro" --no-overlay --tick-ms=1 --from 800 --to 830 "$file" <"$input" >"$work/player.log" 2>&1 &
  player_pid=$!
  find_window '^VIDRO'
  # The range has played once the picture stays as it is.
  shot "$name"
  for _ in $(seq 40); do
    sleep 0.5
    shot "$name-again"
    [ "$(differing "$name" "$name-again")" = "0" ] && break
    mv "$work/$name-again.png" "$work/$name.png"
  done
  kill "$player_pid"
  wait "$player_pid" 2>/dev/null || true
  player_pid=""
}
range_shot range-file demo.esc /dev/null
range_shot range-pipe - demo.esc
[ "$(differing range-file range-pipe)" = "0" ] ||
  fail "the range from standard input ends elsewhere ($(differing range-file range-pipe) pixels)"
echo "e2e: passed"

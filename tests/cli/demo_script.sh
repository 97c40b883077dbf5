#!/bin/bash
# scripts/demo.sh plays the demo whatever the machine offers: in a window,
# or without a display in the terminal it was started from (and says so);
# with neither it says what to try and fails. Run with stand-ins for the
# installer, the build and the player, so that only the script's choices
# are checked.
# Run as: bash demo_script.sh <vidro> <source dir>
set -u
source_dir=$2
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

root="$work/root"
mkdir -p "$root/scripts" "$root/build/cli" "$root/examples"
cp "$source_dir/scripts/demo.sh" "$root/scripts/"
printf '#!/bin/bash\necho "install $*" >>"%s/log"\n' "$work" >"$root/scripts/install-deps.sh"
printf '#!/bin/bash\necho "build" >>"%s/log"\n' "$work" >"$root/scripts/build.sh"
# The player: --tty plays (status 0); the window ends with $WINDOW_STATUS.
printf '#!/bin/bash\necho "vidro $*" >>"%s/log"\n[ "$1" = --tty ] && exit 0\nexit "${WINDOW_STATUS:-0}"\n' \
    "$work" >"$root/build/cli/vidro"
chmod +x "$root/scripts/"*.sh "$root/build/cli/vidro"
demo="$root/examples/demo.esc"

# case, how it is run, the status, what the log holds, a text the script says
check() {
    local what=$1 status=$2 log=$3 said=$4 got
    got=$(tr '\n' ';' <"$work/log")
    [ "$got" = "$log" ] || fail "$what: ran '$got', not '$log'"
    [ "$status" = "$5" ] || fail "$what: status $5, not $status"
    grep -qF "$said" "$work/said" || fail "$what: did not say '$said': $(cat "$work/said")"
    rm -f "$work/log"
}
in_pty() {
    script -qec "$1" /dev/null </dev/null >"$work/said" 2>&1
}

in_pty "env -u DISPLAY -u WAYLAND_DISPLAY $root/scripts/demo.sh"
check "no display, a terminal" 0 "install --build;build;vidro --tty $demo;" \
    "playing in this terminal instead" $?

env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/demo.sh" </dev/null >"$work/said" 2>&1
check "no display, no terminal" 1 "install --build;build;" "try '$root/build/cli/vidro --print" $?

in_pty "env DISPLAY=:0 WINDOW_STATUS=1 $root/scripts/demo.sh"
check "a display the window cannot open" 0 "install --build;build;vidro $demo;vidro --tty $demo;" \
    "playing in this terminal instead" $?

env DISPLAY=:0 WINDOW_STATUS=0 "$root/scripts/demo.sh" </dev/null >"$work/said" 2>&1
check "a window" 0 "install --build;build;vidro $demo;" "The player is $root/build/cli/vidro" $?

[ "$failures" -eq 0 ] || exit 1
echo "demo.sh: every case as expected"

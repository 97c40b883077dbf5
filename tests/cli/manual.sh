#!/usr/bin/env bash
# The manual page, the shell completions and the licence: installed by
# cmake --install, the page renders cleanly and describes every option of
# --help, and the bash completion offers options, values and file types.
# Run as: bash manual.sh <vidro> <source dir>
set -u
vidro=$1
build="$(cd "$(dirname "$vidro")/.." && pwd)"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
page="$dest/usr/share/man/man1/vidro.1"
[ -f "$page" ] || fail "no manual page installed"
[ -f "$dest/usr/share/doc/vidro/LICENSE" ] || fail "no LICENSE installed"
[ -f "$dest/usr/share/zsh/site-functions/_vidro" ] || fail "no zsh completion installed"
bash_completion="$dest/usr/share/bash-completion/completions/vidro"
[ -f "$bash_completion" ] || fail "no bash completion installed"

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "the manual page has roff warnings: $warnings"
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
grep -q "vidro 2.00" <<<"$text" || fail "the manual page does not name the version"
for option in $("$vidro" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    grep -q -- "$option" <<<"$text" || fail "the manual page does not describe $option"
done

zsh -n "$dest/usr/share/zsh/site-functions/_vidro" || fail "the zsh completion does not parse"

# COMPLETE LINE: what the bash completion offers for LINE (words split at
# blanks; a trailing blank starts a new word).
complete_line() {
    bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        COMP_LINE=$2 COMP_POINT=${#2}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _vidro vidro "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sort
    ' _ "$bash_completion" "$1"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
    cd "$dest" || exit 1
    touch a.esc B.ESC c.txt d.lzh e.gif
    export PATH="$(dirname "$vidro"):$PATH"
    [ "$(complete_line "vidro --spe")" = "--speed=" ] || fail "--spe: $(complete_line "vidro --spe")"
    [ "$(complete_line "vidro --export x.gif --no-a")" = "--no-antialias" ] ||
        fail "export options: $(complete_line "vidro --export x.gif --no-a")"
    [ "$(complete_line "vidro --color " | tr '\n' ' ')" = "always auto never " ] ||
        fail "--color values: $(complete_line "vidro --color ")"
    got=$(complete_line "vidro " | grep -v / | tr '\n' ' ')
    [ "$got" = "B.ESC a.esc d.lzh usr " ] || fail "files (and folders): $got"
    got=$(complete_line "vidro --export " | grep -v / | tr '\n' ' ')
    [ "$got" = "e.gif usr " ] || fail "export outputs (and folders): $got"
else
    echo "bash-completion not installed: completion not checked"
fi

[ $failures -eq 0 ] && echo "manual: all passed"
exit $((failures > 0))

#!/usr/bin/env bash
# The manual page, the shell completions and the licence: installed by
# cmake --install, the page renders cleanly and describes every option of
# --help, and the bash and zsh completions offer options, values and file
# types.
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

# ZSH_OFFERS LINE: what the installed zsh completion offers for LINE, one a
# line: an interactive zsh -f on a pseudo-terminal, compinit over the
# installed folder, TAB typed after LINE; every match added is printed.
zsh_offers() {
    zsh -f -c '
        zmodload zsh/zpty || exit 1
        zpty z zsh -f -i
        zpty -w z "PS1=\"%% \"; fpath=($1 \$fpath); path=($2 \$path); autoload -Uz compinit; compinit -u -D"
        zpty -w z "compadd() { local -a got; builtin compadd -O got \"\$@\"; print -r -- \"@\"\"@ \${(j: :)got}\"; builtin compadd \"\$@\"; }"
        zpty -w z "_offer() { _main_complete; print -r -- @@\"\"END; }; zle -C offer complete-word _offer; bindkey \"^I\" offer"
        zpty -w -n z "$3"$'"'"'\t'"'"'
        out=
        integer deadline=$(( SECONDS + 30 ))
        while (( SECONDS < deadline )) && [[ $out != *@@END* ]]; do
            if zpty -r -t z chunk; then out+=$chunk; else sleep 0.05; fi
        done
        zpty -d z
        print -r -- "$out"
    ' _ "$dest/usr/share/zsh/site-functions" "$bindir" "$1" |
        tr -d '\r' | grep -o '@@ .*' | sed 's/^@@ //' | tr ' ' '\n' | grep -v -e '^$' -e '^@@END$' | sort -u
}
bindir=$(cd "$(dirname "$vidro")" && pwd)
if command -v zsh >/dev/null; then
    zsh -n "$dest/usr/share/zsh/site-functions/_vidro" || fail "the zsh completion does not parse"
    (
        cd "$(mktemp -d)" || exit 1
        trap 'rm -rf "$PWD"' EXIT
        touch a.esc B.ESC c.txt d.lzh e.gif
        got=$(zsh_offers "vidro --ex" | tr '\n' ' ')
        [ "$got" = "--export --export-all " ] || { echo "FAIL: zsh, vidro --ex: $got"; exit 1; }
        got=$(zsh_offers "vidro --color=" | tr '\n' ' ')
        [ "$got" = "always auto never " ] || { echo "FAIL: zsh, --color values: $got"; exit 1; }
        got=$(zsh_offers "vidro " | grep -v '^-' | tr '\n' ' ')
        [ "$got" = "B.ESC a.esc d.lzh " ] || { echo "FAIL: zsh, files: $got"; exit 1; }
        got=$(zsh_offers "vidro --export=" | tr '\n' ' ')
        [ "$got" = "e.gif " ] || { echo "FAIL: zsh, export outputs: $got"; exit 1; }
    ) || failures=$((failures + 1))
else
    echo "zsh not installed: the zsh completion not checked"
fi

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

#!/usr/bin/env bash
# One copy of the core in a process: the window and export module defines
# none of the functions and variables of the program (the core, the shell,
# the terminal player, the collections); it refers to them, so that the
# window plays with the program's screen, player, pacing and playlist.
# Constants may be copied; state and code may not. And the program shows by
# name only what the module takes from it.
# Run as: bash one_core.sh <vidro> <source dir>
set -euo pipefail
vidro="$1"
module="$(dirname "$vidro")/vidro-gui.so"
libraries="$(dirname "$vidro")/vidro-libraries.txt"
test -f "$module" || { echo "FAIL: no $module" >&2; exit 1; }
test -f "$libraries" || { echo "FAIL: no $libraries" >&2; exit 1; }

# The program's own code and state: what its libraries define, other than
# weak copies (of inline functions and constants; the objects say which
# are weak) and read-only constants.
mapfile -t archives <"$libraries"
program="$(nm --defined-only --extern-only "${archives[@]}" 2>/dev/null |
    awk 'NF == 3 && $2 ~ /^[TDB]$/ { print $3 }' | sort -u)"
for name in g_screen g_player g_pacing g_terminal g_shell g_playlist; do
    grep -qx "$name" <<<"$program" || { echo "FAIL: the program does not define $name" >&2; exit 1; }
done
# The variables of a linked file (in .data, .bss or thread-local storage;
# inline ones and the static ones of inline functions included, which the
# libraries show as weak), without what the linker and the C runtime put in
# every file.
variables() {
    objdump -t "$1" | awk '
        { section = ""; for (i = 2; i < NF; i++) if ($i ~ /^[.*]/) { section = $i; break } }
        section ~ /^\.(data|bss|tdata|tbss)$/ { print $NF }' |
        grep -E '^(_Z|[A-Za-z])' | grep -v '\.' | sort -u
}

# Every definition in the module, local ones included.
module_defs="$(nm --defined-only "$module" | awk 'NF == 3 { print $3 }' | sort -u)"
copies="$(comm -12 <(printf '%s\n' "$program") <(printf '%s\n' "$module_defs"))
$(comm -12 <(variables "$vidro") <(variables "$module"))"
if [ -n "${copies//[$'\n']/}" ]; then
    echo "FAIL: the module holds its own copy of these:" >&2
    printf '%s\n' "$copies" | c++filt | sed -n 1,40p >&2
    exit 1
fi
# It uses the program's state rather than none at all.
undefined="$(nm -D --undefined-only "$module" | awk '{ sub(/@.*/, "", $2); print $2 }' | sort -u)"
grep -qx g_shell <<<"$undefined" ||
    { echo "FAIL: the module does not refer to the program's g_shell" >&2; exit 1; }
# The program exports of its own only what the module refers to.
exported="$(nm -D --defined-only "$vidro" | awk '{ sub(/@.*/, "", $3); print $3 }' | sort -u)"
extra="$(comm -23 <(printf '%s\n' "$exported") <(printf '%s\n' "$undefined") |
    comm -12 - <(printf '%s\n' "$program"))"
if [ -n "$extra" ]; then
    echo "FAIL: the program exports what the module does not take:" >&2
    printf '%s\n' "$extra" | c++filt | sed -n 1,20p >&2
    exit 1
fi
echo "one core ok"

#!/usr/bin/env bash
# One copy of the core in a process: the window and export module defines
# none of the functions and variables that the program exports (the core,
# the shell, the terminal player, the collections); it refers to them, so
# that the window plays with the program's screen, player, pacing and
# playlist. Constants may be copied; state and code may not.
# Run as: bash one_core.sh <vidro> <source dir>
set -euo pipefail
vidro="$1"
module="$(dirname "$vidro")/vidro-gui.so"
test -f "$module" || { echo "FAIL: no $module" >&2; exit 1; }

# What the module must take from the program: its variables (in .data,
# .bss or thread-local storage, inline ones included) and its functions
# other than the weak copies of inline ones. Constants may be copied.
program="$(objdump -T "$vidro" | awk '
    { flags = substr($0, 18, 7); section = ""
      for (i = 2; i < NF; i++) if ($i ~ /^[.*]/) { section = $i; break } }
    $NF ~ /^(__bss_start|_edata|_end)$/ { next }
    section ~ /^\.(data|bss|tdata|tbss)$/ { print $NF; next }
    section == ".text" && flags !~ /w/ { print $NF }' | sort -u)"
for name in g_screen g_player g_pacing g_terminal g_shell g_playlist; do
    grep -qx "$name" <<<"$program" || { echo "FAIL: the program does not export $name" >&2; exit 1; }
done

# Every definition in the module, local ones included.
module_defs="$(nm --defined-only "$module" | awk 'NF == 3 { print $3 }' | sort -u)"
copies="$(comm -12 <(printf '%s\n' "$program") <(printf '%s\n' "$module_defs"))"
if [ -n "$copies" ]; then
    echo "FAIL: the module holds its own copy of these:" >&2
    printf '%s\n' "$copies" | c++filt | sed -n 1,40p >&2
    exit 1
fi
# It uses the program's state rather than none at all.
undefined="$(nm -D --undefined-only "$module" | awk '{ print $2 }')"
grep -qx g_shell <<<"$undefined" ||
    { echo "FAIL: the module does not refer to the program's g_shell" >&2; exit 1; }
echo "one core ok"

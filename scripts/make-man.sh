#!/usr/bin/env bash
# Makes the manual page from its template and the program's own --help, so
# that the options are described in one place: the option table.
# Usage: make-man.sh VIDRO TEMPLATE OUT
set -euo pipefail
vidro=$1
template=$2
out=$3
version=$("$vidro" --version | sed 's/^vidro //')
options=$("$vidro" --help | awk '
  # roff-safe text: backslashes doubled, leading dots and quotes escaped, dashes as \-.
  function roff(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    sub(/^[.'"'"']/, "\\\\\\&&", s)
    return s
  }
  function endKeys() { if (keys) { print ".fi"; keys = 0 } }
  # The window'"'"'s keys, as the help lays them out.
  /^  [^ -]/ && started {
    if (!keys) { print ".SS Keys in the window"; print ".nf"; keys = 1 }
    line = $0; sub(/^  /, "", line); print roff(line); next
  }
  { endKeys() }
  /^ / { para = 0 }
  /^[A-Z][^:]*:$/ && started { print ".SS " roff(substr($0, 1, length($0) - 1)); next }
  /^In a window/ { started = 1 }
  !started { next }
  /^  +-/ {
    line = $0
    sub(/^ +/, "", line)
    # The option is what comes before two blanks, the help what follows.
    split_at = index(line, "  ")
    option = split_at ? substr(line, 1, split_at - 1) : line
    help = split_at ? substr(line, split_at) : ""
    sub(/^ +/, "", help)
    print ".TP"
    print ".B " roff(option)
    if (help != "") print roff(help)
    next
  }
  /^                            / { line = $0; sub(/^ +/, "", line); print roff(line); next }
  /^$/ { para = 0; next }
  { if (!para) print ".PP"; para = 1; line = $0; sub(/ Keys:$/, "", line); print roff(line) }
')
awk -v version="$version" -v options="$options" '
  { gsub(/@VERSION@/, version) }
  /^@OPTIONS@$/ { print options; next }
  { print }
' "$template" >"$out"

#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, or when a
# layer's source is missing from its CMakeLists.txt. The build
# catches calls upwards (every layer links on its own, see CMakeLists.txt);
# this catches the includes, also those of inline code and constants.
# Run as: scripts/check-layers.sh [source dir]
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

# What each layer may include besides itself; folders not named here are
# not checked.
declare -A allowed=(
    [text]=""
    [platform]="text/shift_jis.h"
    [screen]="platform text"
    [interpreter]="screen platform text"
    [playback]="interpreter screen platform text"
    [resources]="platform"
    [collection]="playback interpreter screen platform text"
    [platform/qt]="platform text"
    [shell]="resources collection playback interpreter screen platform text"
    [shell/qt]="shell platform/qt resources collection playback interpreter screen platform text"
    [tty]="collection playback interpreter screen platform text"
    [export]="cli/options.h tty collection platform/qt playback interpreter screen platform text"
)

# The layer of a path: platform/qt and shell/qt are layers of their own.
layer_of() {
    case "$1" in
        platform/qt/*) echo platform/qt ;;
        shell/qt/*) echo shell/qt ;;
        *) echo "${1%%/*}" ;;
    esac
}

failures=0
while IFS= read -r file; do
    layer=$(layer_of "$file")
    [ -n "${allowed[$layer]+set}" ] || continue
    while IFS= read -r line; do
        header=${line#*\"}
        header=${header%%\"*}
        [[ "$header" == */* ]] || continue
        target=$(layer_of "$header")
        [ "$target" = "$layer" ] && continue
        ok=false
        for a in ${allowed[$layer]}; do
            if [ "$a" = "$target" ] || [ "$a" = "$header" ]; then ok=true; fi
        done
        if ! $ok; then
            echo "$file: $layer includes $header ($target is not below it)"
            failures=$((failures + 1))
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||')

# Every source of a layer is listed in its folder's CMakeLists.txt (there
# are no globs), so that a new file is not left out of its library.
for layer in "${!allowed[@]}"; do
    [ -f "$layer/CMakeLists.txt" ] || continue
    for source in "$layer"/*.cpp; do
        [ -e "$source" ] || continue
        if ! grep -qw "$(basename "$source")" "$layer/CMakeLists.txt"; then
            echo "$source: not listed in $layer/CMakeLists.txt"
            failures=$((failures + 1))
        fi
    done
done

# No circle of files inside a layer either: a source that includes the
# header of another source must not be reached back from it through the
# headers of sources (each layer links as a whole, so only includes show it).
declare -A uses=() seen=()
while IFS= read -r source; do
    from=${source%.cpp}
    while IFS= read -r header; do
        header=${header%.h}
        if [ "$header" != "$from" ] && [ -f "$header.cpp" ]; then uses[$from]+="$header "; fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+\.h)".*/\1/p' "$source")
done < <(git ls-files --cached --others --exclude-standard '*.cpp' 2>/dev/null |
    grep -vE '^(tests|fuzz|bench|web|scripts)/')
path=()
visit() {
    local file=$1 next i
    seen[$file]=open
    path+=("$file")
    for next in ${uses[$file]-}; do
        if [ "${seen[$next]-}" = open ]; then
            for ((i = 0; i < ${#path[@]}; i++)); do
                [ "${path[$i]}" = "$next" ] && break
            done
            echo "a circle of files: ${path[*]:$i} $next"
            failures=$((failures + 1))
        elif [ -z "${seen[$next]-}" ]; then
            visit "$next"
        fi
    done
    seen[$file]=done
    unset 'path[-1]'
}
for file in "${!uses[@]}"; do
    [ -z "${seen[$file]-}" ] && visit "$file"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) with the layers"
    exit 1
fi
echo "layers: every include goes downwards, and no files include each other in a circle"

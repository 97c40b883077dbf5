#!/usr/bin/env bash
# Configures and builds VIDRO in build/ (or in the folder given as $1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDRO_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"

#!/usr/bin/env bash
# The demo's writer checks, and the player's screens compared with the
# writer's own model of them.
set -euo pipefail
vidro="$1"
root="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$root/examples/test_demo.py"
python3 "$root/examples/make_demo.py" --verify "$vidro" -o "$out/demo.esc"

#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/cli/vidro" "$root/examples/demo.esc"

#!/usr/bin/env bash
# Installs the Debian 12 packages that VIDRO needs to build, play and test.
# Runs apt-get as root, or through sudo; installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libgif-dev libwebp-dev libpng-dev
  liblhasa-dev libarchive-dev lhasa zip
  fonts-ipafont-gothic fonts-vlgothic
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev libvterm-dev
  xvfb xauth xdotool x11-utils imagemagick tmux time python3
  desktop-file-utils libxml2-utils shared-mime-info valgrind
  groff-base man-db bash-completion zsh
  emscripten node-acorn nodejs chromium
)

root="$(cd "$(dirname "$0")/.." && pwd)"
# The browser tests drive Debian's chromium with puppeteer-core, pinned by
# tests/web/package-lock.json; it never downloads a browser of its own.
# npm comes with nodejs (the machine's Node 20 has it built in; Debian's own
# npm package is only needed with Debian's nodejs).
npm_packages() {
  if ! command -v npm >/dev/null; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  if [ ! -d "$root/tests/web/node_modules/puppeteer-core" ]; then
    echo "Installing the npm packages of tests/web" >&2
    (cd "$root/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
npm_packages

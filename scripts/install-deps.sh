#!/usr/bin/env bash
# Installs the Debian 12 packages that VIDRO needs; runs apt-get as root, or
# through sudo, and installs only what is missing.
#
#   scripts/install-deps.sh          build, play and test (CI, scripts/test.sh)
#   scripts/install-deps.sh --build  build and play (scripts/demo.sh)
#   scripts/install-deps.sh --play   play a vidro built elsewhere: libraries and fonts
set -euo pipefail

# What the built player needs at run time.
play=(
  libqt6widgets6 qt6-qpa-plugins libgif7 libwebp7 libpng16-16 libdeflate0 liblhasa0
  libarchive13 libfontconfig1
  fonts-ipafont-gothic fonts-vlgothic
)
# What building the player needs.
build=(
  build-essential cmake pkg-config
  qt6-base-dev libgif-dev libwebp-dev libpng-dev libdeflate-dev liblhasa-dev libarchive-dev
  libfontconfig-dev
)
# What the tests, the benchmarks, the sanitizers, the fuzzer, the web player
# and CI need.
test=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev lhasa zip
  clang clang-format libclang-rt-14-dev libvterm-dev
  xvfb xauth xdotool x11-utils imagemagick tmux time python3
  desktop-file-utils libxml2-utils shared-mime-info valgrind
  groff-base man-db bash-completion zsh strace
  emscripten binaryen node-acorn nodejs chromium firefox-esr
)

with_tests=0
case "${1:-}" in
  --play) packages=("${play[@]}") ;;
  --build) packages=("${play[@]}" "${build[@]}") ;;
  "") packages=("${play[@]}" "${build[@]}" "${test[@]}"); with_tests=1 ;;
  *) echo "usage: $0 [--play | --build]" >&2; exit 2 ;;
esac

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
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ "$with_tests" -eq 1 ]; then npm_packages; fi

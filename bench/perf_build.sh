# shellcheck shell=bash
# Sourced by the scripts in this folder: configures the Release build in
# build-perf (or $VIDRO_PERF_BUILD) and builds the named targets.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VIDRO_PERF_BUILD:-$root/build-perf}"

perf_build() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target "$@" -j 2 >/dev/null
}

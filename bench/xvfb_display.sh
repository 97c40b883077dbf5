# shellcheck shell=bash
# Sourced by the window benchmarks: starts an Xvfb display of its own
# (1920 x 1080) and exports DISPLAY; the caller's EXIT trap must call
# stop_xvfb. Exits 2 when Xvfb is missing.
command -v Xvfb >/dev/null || { echo "$(basename "$0"): Xvfb is missing (Debian package 'xvfb')" >&2; exit 2; }
xvfb_pid=""
xvfb_runtime_dir=""

start_xvfb() {
  local display="" n
  for n in $(seq 171 260); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "no free display number" >&2; exit 2; }
  Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  # Qt wants a private runtime folder and says so on every start otherwise.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d /tmp/vidro-bench-runtime-XXXXXX)"
    export XDG_RUNTIME_DIR
    xvfb_runtime_dir="$XDG_RUNTIME_DIR"
  fi
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_runtime_dir" ]; then rm -rf "$xvfb_runtime_dir"; fi
}

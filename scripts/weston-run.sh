#!/usr/bin/env bash
# Runs a command on a Wayland compositor of its own: weston with its pixman
# renderer, in a private runtime folder, stopped when the command ends. The
# command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=wayland,
# TUMBRIX_WAYLAND_SCALE and TUMBRIX_WESTON_PID (for tests that stop the
# compositor a while), and no DISPLAY of the caller's. The desktop has no
# panel and no launcher: a click that misses a window starts nothing.
#
#   scripts/weston-run.sh [--scale N] [--input] COMMAND [ARGS...]
#
# Without --input weston runs headless: no seat, so nothing can click. With
# --input it runs as one window filling a private Xvfb, whose mouse and
# keyboard are its seat: the command gets that X server in DISPLAY, to click
# with xdotool and look with import, N screen pixels to a compositor unit.
# weston's X11 seat turns the X pointer's motion into relative motion from the
# last place it saw, and takes an absolute place only when the pointer enters
# its window; so the X screen is one row taller than weston's, and
# TUMBRIX_POINTER_OUTSIDE names a point in that row: a pointer moved there and
# back enters weston exactly where it was put, whatever weston saw before.
# Real devices behind weston's own seat, rather than a seat of ours added by a
# compositor module: nothing of ours runs inside weston, whose module interface
# changes with every major version.
# weston runs with --debug, so weston-debug and weston-screenshooter work.
set -euo pipefail

scale=1
input=
while [[ $# -gt 0 ]]; do
  case $1 in
    --scale) scale=$2 && shift 2 ;;
    --input) input=1 && shift ;;
    *) break ;;
  esac
done
if [[ $# -eq 0 || ! $scale =~ ^[1-9]$ ]]; then
  echo "usage: $0 [--scale N] [--input] COMMAND [ARGS...]" >&2
  exit 2
fi

for tool in weston ${input:+Xvfb}; do
  if ! command -v "$tool" >/dev/null; then
    echo "weston-run: $tool is not installed (scripts/install-deps.sh test installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
weston_pid=
cleanup() {
  for p in $weston_pid $xvfb_pid; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The compositor's area in its own units; a scaled output has as many pixels
# times the scale.
width=800 height=600

unset DISPLAY
if [[ -n $input ]]; then
  # shellcheck source=xvfb.sh
  source "$(dirname "$0")/xvfb.sh"
  start_xvfb weston-run "$work" -screen 0 $((width * scale))x$((height * scale + 1))x24 || exit 1
  export DISPLAY=$xvfb_display TUMBRIX_POINTER_OUTSIDE="0 $((height * scale))"
  backend=x11-backend.so
else
  backend=headless-backend.so
fi

# shellcheck source=seal.sh
source "$(dirname "$0")/seal.sh"
# shellcheck source=wait.sh
source "$(dirname "$0")/wait.sh"
# The compositor's socket goes in the runtime folder, which must be the test's own.
seal_session --new-runtime "$work"
# Unique among the runs of this machine, though the folder alone keeps it apart.
export WAYLAND_DISPLAY=tumbrix-$$
# The desktop shell's defaults but for its panel, whose terminal launcher a
# stray click would start over the window under test, and its fade in from
# black, which a screenshot taken in the first second would catch.
cat >"$work/weston.ini" <<'INI'
[shell]
panel-position=none
locking=false
startup-animation=none
INI
weston --backend=$backend --use-pixman --width=$width --height=$height --scale="$scale" \
  --socket="$WAYLAND_DISPLAY" --config="$work/weston.ini" --idle-time=0 --debug --log="$work/weston.log" \
  2>>"$work/weston.log" &
weston_pid=$!
# Clients can connect once the socket is there; the compositor serves them once
# it has finished starting.
socket_or_end() {
  [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || ! kill -0 "$weston_pid" 2>/dev/null
}
wait_until 30 "weston's socket" socket_or_end || true
if [[ ! -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]]; then
  echo "weston-run: weston did not start:" >&2
  cat "$work/weston.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=wayland TUMBRIX_WAYLAND_SCALE=$scale TUMBRIX_WESTON_PID=$weston_pid
status=0
"$@" || status=$?
if ((status != 0)); then
  echo "weston-run: the command failed with status $status; the compositor's log ends:" >&2
  tail -n 20 "$work/weston.log" >&2
fi
exit $status

#!/usr/bin/env bash
# The Windows build as a user meets it: tumbrix.exe under Wine on a virtual X
# screen, driven with real mouse clicks and keys; screenshots of its picture
# area are compared with the core's own pictures by picture_check.exe.
#
#   tests/e2e/wine_e2e.sh TUMBRIX_EXE PICTURE_CHECK_EXE
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 TUMBRIX_EXE PICTURE_CHECK_EXE" >&2
  exit 2
fi
if [[ -z ${TUMBRIX_WINE_ACTIVE:-} ]]; then
  # Our own prefix and screen: scripts/wine-run.sh sets them up and runs us again.
  exec "$(dirname "$0")/../../scripts/wine-run.sh" --env "$0" "$@"
fi

exe=$1
check=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/screen.png" 2>/dev/null &&
    cp "$work/screen.png" "${TMPDIR:-/tmp}/tumbrix-wine-e2e-failure.png" &&
    echo "screen at the failure: ${TMPDIR:-/tmp}/tumbrix-wine-e2e-failure.png" >&2
  exit 1
}

# Layout of the client area: the picture and the buttons' centres.
picture_x=15 picture_y=15 picture_w=256 picture_h=128
start=(365 30) step=(365 64) exit_button=(365 98) show_pattern=(365 132)

wine "$exe" &
pid=$!

# The first start in a fresh prefix can take a long while.
window=
for ((i = 0; i < 240; i++)); do
  window=$(xdotool search --onlyvisible --name '^Tumbrix' 2>/dev/null | head -n 1) || true
  [[ -n $window ]] && break
  kill -0 "$pid" 2>/dev/null || fail "tumbrix.exe ended before showing its window"
  sleep 0.5
done
[[ -n $window ]] || fail "no Tumbrix window after 120 s"

# Wine draws the frame itself (scripts/wine-run.sh), so the X window is the
# whole window: where the layout puts it, the client area inside an even
# border, below the caption.
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $X == 204 && $Y == 147 ]] || fail "window at $X,$Y, not at 204,147"
border=$(((WIDTH - 421) / 2))
client_x=$((X + border))
client_y=$((Y + HEIGHT - 159 - border))
((border > 0 && client_y > Y + border)) || fail "a ${WIDTH}x$HEIGHT window has no room for a 421x159 client area"
echo "window $window at $X,$Y, ${WIDTH}x$HEIGHT; client area at $client_x,$client_y"

click() {
  xdotool mousemove --sync $((client_x + $1)) $((client_y + $2)) click 1
}

shoot() {
  import -window root -crop "${picture_w}x${picture_h}+$((client_x + picture_x))+$((client_y + picture_y))" \
    +repage -depth 8 "ppm:$work/shot.ppm"
}

# Polls until picture_check accepts the picture area, for up to 60 s.
expect_picture() {
  local what="$*"
  for ((i = 0; i < 120; i++)); do
    shoot
    if wine "$check" "$@" <"$work/shot.ppm" >"$work/check.out" 2>"$work/check.err"; then
      echo "shown: $what"
      return 0
    fi
    sleep 0.5
  done
  cat "$work/check.err" >&2
  fail "the picture area never showed: $what"
}

# The frame the paused run shows, once two screenshots a moment apart agree.
paused_frame() {
  local previous=none current
  for ((i = 0; i < 60; i++)); do
    shoot
    # A Windows program ends its lines with CR LF.
    current=$(wine "$check" which <"$work/shot.ppm" 2>/dev/null | tr -d '\r') || current=none
    if [[ $current != none && $current == "$previous" ]]; then
      echo "$current"
      return 0
    fi
    previous=$current
    sleep 0.5
  done
  return 1
}

expect_picture blank

# Start, first in tab order, has the focus; Shift+Tab wraps round to Show
# Pattern, and Space presses it.
xdotool key shift+Tab space
expect_picture sheet

click "${start[@]}"
expect_picture frame 511

click "${show_pattern[@]}"
expect_picture sheet 511

# Step pauses a run, and each further Step advances it by one frame.
click "${start[@]}"
click "${step[@]}"
frame=$(paused_frame) || fail "Step did not pause the run on one of its frames"
echo "paused at frame $frame"
((frame < 511)) || fail "the run had ended before Step paused it"
click "${step[@]}"
expect_picture frame $((frame + 1))

# Tab goes from Step to Show Pattern (EXIT comes before Step in tab order, but
# after it on the window), and Enter presses it; the run stays paused.
xdotool key Tab Return
expect_picture sheet $((frame + 1))

# EXIT ends the paused run and then the program.
click "${exit_button[@]}"
for ((i = 0; i < 60; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "tumbrix.exe still running 30 s after EXIT"
status=0
wait "$pid" || status=$?
pid=
((status == 0)) || fail "tumbrix.exe exited with status $status"
echo "EXIT ended tumbrix.exe with status 0"

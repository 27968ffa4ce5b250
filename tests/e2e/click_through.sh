#!/usr/bin/env bash
# Tumbrix as a user meets it: the built program on a virtual X screen, driven
# with real mouse clicks and keys; screenshots of its picture area are compared
# with the core's own pictures by picture_check. The Linux program runs as it
# is, on X or on a Wayland compositor, the Windows one under Wine.
#
#   tests/e2e/click_through.sh linux|wayland|wine TUMBRIX PICTURE_CHECK
#
# The screen is given from outside, as CTest starts it: linux under
# scripts/with-xvfb.sh (a screen large enough for the window at twice its
# size), wayland under scripts/weston-run.sh --input (at the scale it sets),
# wine under scripts/with-xvfb.sh and scripts/wine-run.sh --env (at the
# density it sets). The Linux program is also read as a screen reader reads
# it, on a session bus of the test's own (scripts/with-session-bus.sh).
set -euo pipefail

if [[ $# -ne 3 || ($1 != linux && $1 != wayland && $1 != wine) ]]; then
  echo "usage: $0 linux|wayland|wine TUMBRIX PICTURE_CHECK" >&2
  exit 2
fi
platform=$1
exe=$2
check=$3
here=$(cd "$(dirname "$0")" && pwd)
# Runs a program built for the platform under test.
on_platform() {
  if [[ $platform == wine ]]; then wine "$@"; else "$@"; fi
}

# Where the compositor shows the program's window, from weston's scene graph:
# sets window_x, window_y, window_w, window_h, in compositor units. Fails while
# it has no such window.
wayland_window() {
  local numbers
  numbers=$(weston-debug scene-graph 2>/dev/null | awk '
    /role xdg_toplevel,.* top-level window .Tumbrix - / { found = 1; next }
    found && /View [0-9]+ \(/ { found = 0 }
    found && /position:/ { gsub(/[^0-9]+/, " "); print; exit }')
  [[ -n $numbers ]] || return 1
  local x2 y2
  read -r window_x window_y x2 y2 <<<"$numbers"
  window_w=$((x2 - window_x)) window_h=$((y2 - window_y))
}
work=$(mktemp -d)
pid=
proto=
focus_dump=
cleanup() {
  for p in $pid $proto $focus_dump; do
    if kill -0 "$p" 2>/dev/null; then kill "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  where_input >&2
  local shot
  shot=$(mktemp "${TMPDIR:-/tmp}/tumbrix-$platform-e2e-failure-XXXXXX.png")
  if import -window root "$shot" 2>/dev/null; then
    echo "screen at the failure: $shot" >&2
  else
    rm -f "$shot"
  fi
  exit 1
}

# Where the pointer is and which window has the keyboard: on X as the server
# has them, on weston as the compositor does (its cursor's place in the scene
# graph, and the last focus events it sent, from the dump of its protocol).
where_input() {
  echo "X pointer: $(xdotool getmouselocation 2>&1); X keyboard focus: window $(xdotool getwindowfocus 2>&1)"
  if [[ $platform == wayland ]]; then
    echo "weston's cursor image: $(weston-debug scene-graph 2>/dev/null |
      awk '/role wl_pointer-cursor/ { getline; sub(/^[ \t]*/, ""); print; exit }')"
    echo "weston's last pointer and keyboard focus events:"
    grep -E 'wl_pointer@[0-9]+\.(enter|leave)' "$work/focus.log" | tail -n 2
    grep -E 'wl_keyboard@[0-9]+\.(enter|leave)' "$work/focus.log" | tail -n 2
  fi
}

# Puts the pointer at $1 $2 on the screen. weston's X11 seat follows the X
# pointer by relative motion from the last place it saw, so on weston the
# pointer first leaves its window (scripts/weston-run.sh): entering again, it
# is where it was put, whatever weston saw before.
point_at() {
  if [[ $platform == wayland ]]; then
    # shellcheck disable=SC2086 # two numbers
    xdotool mousemove --sync $TUMBRIX_POINTER_OUTSIDE
  fi
  xdotool mousemove --sync "$1" "$2"
}

# shellcheck source=program.sh
source "$(dirname "$0")/program.sh"

# Layout of the client area: the picture and the buttons' centres.
read_layout on_platform "$check" layout
# shellcheck disable=SC2206 # two numbers each
start=(${button[Start]}) step=(${button[Step]})
# shellcheck disable=SC2206
exit_button=(${button[EXIT]}) show_pattern=(${button[Show Pattern]})

# Waits for the program's window on the compositor, for up to 60 s, and sets
# the client area's place on the X screen beneath it (`scale` pixels to a
# unit), and the title bar's (`caption_y` its middle, `close_box` its close
# box). The compositor places the window; the program draws its title bar
# above the client area and an even border around both.
find_wayland_window() {
  window_w=
  wait_until 60 "the Tumbrix window on the compositor" wayland_window_or_end ||
    fail "no Tumbrix window on the compositor after 60 s"
  [[ -n $window_w ]] || fail "the program ended before showing its window"
  wayland_client_area
  # The compositor draws the pointer on its screen: out of the way, in the
  # corner no window reaches.
  point_at $((800 * scale - 1)) $((600 * scale - 1))
  echo "window at $window_x,$window_y, ${window_w}x$window_h; client area at $client_x,$client_y (scale $scale)"
}

# Whether the window stands elsewhere than at $1 ("X,Y").
moved_from() {
  wayland_window && [[ $window_x,$window_y != "$1" ]]
}

wayland_window_or_end() {
  wayland_window || ! kill -0 "$pid" 2>/dev/null
}

wayland_client_area() {
  border=$(((window_w - client_w) / 2))
  ((border >= 0 && border <= 4 && window_w == client_w + 2 * border)) ||
    fail "a ${window_w}x$window_h window has no room for a ${client_w}x$client_h client area with an even border"
  local caption=$((window_h - client_h - 2 * border))
  ((caption >= 16)) || fail "a ${window_w}x$window_h window has no title bar"
  client_x=$(((window_x + border) * scale)) client_y=$(((window_y + border + caption) * scale))
  caption_y=$(((window_y + border) * scale + caption * scale / 2))
  close_box=($(((window_x + window_w - border - caption / 2) * scale)) "$caption_y")
}

# Records weston's protocol dump from now on, in $work/proto.log; returns once
# it is running, that is once the pointer's own events show in it.
start_proto_dump() {
  weston-debug proto >"$work/proto.log" 2>&1 &
  proto=$!
  wait_until 30 "the pointer in weston's protocol dump" pointer_in_dump ||
    fail "weston's protocol dump shows nothing"
}

# Whether the dump shows the pointer moving; if not, moves it a pixel and back.
pointer_in_dump() {
  grep -q 'wl_pointer@[0-9]*\.motion(' "$work/proto.log" && return 0
  xdotool mousemove_relative --sync 1 0 mousemove_relative --sync -- -1 0
  return 1
}

# Waits up to 30 s for a request matching $1 in the protocol dump, failing
# with $2 without it; stops the dump.
expect_request() {
  wait_until 30 "$2" grep -q "rq $1" "$work/proto.log" || true
  kill "$proto" 2>/dev/null || true
  wait "$proto" 2>/dev/null || true
  proto=
  grep -q "rq $1" "$work/proto.log" || fail "$2"
}

# Starts the program and finds its window's client area on the screen.
start_program() {
  if [[ $platform == wayland ]]; then
    if [[ -z $focus_dump ]]; then
      # Focus events as weston sends them, for a failure to report.
      weston-debug proto 2>/dev/null | grep --line-buffered -E 'wl_(pointer|keyboard)@[0-9]+\.(enter|leave)' \
        >"$work/focus.log" &
      focus_dump=$!
    fi
    # As on a Wayland desktop: the toolkit finds the compositor by itself.
    env -u DISPLAY -u QT_QPA_PLATFORM "$exe" &
    pid=$!
    find_wayland_window
    return
  fi
  on_platform "$exe" &
  pid=$!

  find_window
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if [[ $platform == wine ]]; then
    # Wine's window, frame and all, where the layout puts it.
    [[ $X == "$form_x" && $Y == "$form_y" ]] || fail "window at $X,$Y, not at $form_x,$form_y"
    wine_client_area
    ((border > 0 && client_y > Y + border)) ||
      fail "a ${WIDTH}x$HEIGHT window has no room for a ${client_w}x$client_h client area (scale $scale)"
  else
    # No window manager: the X window is the client area, where the layout puts it.
    [[ $X == $((form_x * scale)) && $Y == $((form_y * scale)) ]] ||
      fail "window at $X,$Y, not at $form_x,$form_y (scale $scale)"
    [[ $WIDTH == $((client_w * scale)) && $HEIGHT == $((client_h * scale)) ]] ||
      fail "client area ${WIDTH}x$HEIGHT, not ${client_w}x$client_h (scale $scale)"
    client_x=$X
    client_y=$Y
    # Keys go to the window that has the input focus.
    xdotool windowfocus --sync "$window"
  fi
  echo "window $window at $X,$Y, ${WIDTH}x$HEIGHT; client area at $client_x,$client_y"
}

# Waits for the program to end after EXIT and checks its exit status.
expect_exit() {
  wait_for_exit 30 EXIT
  ((status == 0)) || fail "the program exited with status $status"
  echo "EXIT ended the program with status 0"
}

# On Wayland the compositor sets the scale, under Wine the screen's density
# (scripts/wine-run.sh's TUMBRIX_WINE_DPI): the whole tour once at each.
if [[ $platform == wine ]]; then
  scale=$((${TUMBRIX_WINE_DPI:-96} / 96))
else
  scale=${TUMBRIX_WAYLAND_SCALE:-1}
  # Before the program starts, so that it joins the accessibility bus.
  [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || fail "no session bus: run under scripts/with-session-bus.sh"
  "$here/picture_name.py" on || fail "the screen reader flag could not be set"
fi
start_program

click() {
  point_at $((client_x + $1 * scale)) $((client_y + $2 * scale))
  xdotool click 1
}

# The picture area in logical pixels. On a scaled screen every logical pixel
# must be a uniform block: nearest-neighbour scaling, lamps kept crisp.
shoot() {
  import -window root -crop "$((picture_w * scale))x$((picture_h * scale))+$((client_x + picture_x * scale))+$((client_y + picture_y * scale))" \
    +repage -depth 8 "ppm:$work/scaled.ppm"
  if ((scale == 1)); then
    mv "$work/scaled.ppm" "$work/shot.ppm"
    return
  fi
  convert "$work/scaled.ppm" -sample "$((100 / scale))%" "ppm:$work/shot.ppm"
  convert "$work/shot.ppm" -sample "$((100 * scale))%" "ppm:$work/blocks.ppm"
  cmp -s "$work/scaled.ppm" "$work/blocks.ppm" || : >"$work/not-blocky"
}

# Waits until picture_check accepts the picture area, for up to 120 s (a run
# of 512 frames on a machine busy elsewhere can take a minute).
expect_picture() {
  if wait_until 120 "the picture area to show: $*" picture_shows "$@"; then
    echo "shown: $*"
    return 0
  fi
  cat "$work/check.err" >&2
  [[ ! -e $work/not-blocky ]] || echo "its pixels are not uniform blocks at scale $scale" >&2
  fail "the picture area never showed: $*"
}

# Whether the picture area shows what picture_check is asked for, each pixel
# a uniform block.
picture_shows() {
  rm -f "$work/not-blocky"
  shoot
  on_platform "$check" "$@" <"$work/shot.ppm" >"$work/check.out" 2>"$work/check.err" &&
    [[ ! -e $work/not-blocky ]]
}

# The frame the paused run shows. On Linux, as a screen reader hears it: the
# picture is named for the frame it is paused on, counted from 1.
paused_frame() {
  if [[ $platform != wine ]]; then
    local named
    named=$("$here/picture_name.py" "$pid" 'Paused on frame ([0-9]+) of [0-9]+') || return 1
    echo $((named - 1))
    return 0
  fi
  # Wine's programs meet no AT-SPI, and this script has no way into their
  # Active Accessibility: the frame is the one two screenshots in a row agree
  # on (a playing run moves on by many frames between two).
  shown=none
  wait_until 60 "two screenshots showing the same frame" same_frame_again || return 1
  echo "$shown"
}

# Whether the picture area shows the frame it showed when last asked (`shown`).
same_frame_again() {
  local previous=$shown
  shoot
  # A Windows program ends its lines with CR LF.
  shown=$(on_platform "$check" which <"$work/shot.ppm" 2>/dev/null | tr -d '\r') || shown=none
  [[ $shown != none && $shown == "$previous" ]]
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
expect_picture frame "$frame"
click "${step[@]}"
expect_picture frame $((frame + 1))

# Tab goes from Step to Show Pattern (EXIT comes before Step in tab order, but
# after it on the window), and Enter presses it; the run stays paused.
xdotool key Tab Return
expect_picture sheet $((frame + 1))

# EXIT ends the paused run and then the program.
click "${exit_button[@]}"
expect_exit

if [[ $platform == wayland ]]; then
  # The program's own title bar: dragging it moves the window, a double click
  # on it (which maximizes elsewhere) leaves the fixed-size window as it is,
  # as does weston's maximize key, and its close box ends the program.
  start_program
  size="${window_w}x$window_h" from="$window_x,$window_y"
  # The move starts once the program has asked weston for it (seen in weston's
  # protocol dump); the pointer moves only then, as a user's hand would.
  point_at $((client_x + 200 * scale)) "$caption_y"
  start_proto_dump
  xdotool mousedown 1
  expect_request 'xdg_toplevel@[0-9]*\.move(' "pressing the title bar did not start a move"
  xdotool mousemove_relative --sync $((40 * scale)) $((30 * scale)) mouseup 1
  wait_until 30 "the window to move" moved_from "$from" || true
  [[ $window_x,$window_y == "$((${from%,*} + 40)),$((${from#*,} + 30))" ]] ||
    fail "dragging the title bar by 40,30 moved the window from $from to $window_x,$window_y"
  wayland_client_area
  echo "dragged to $window_x,$window_y"
  point_at $((client_x + 200 * scale)) "$caption_y"
  xdotool click --repeat 2 --delay 100 1
  # Clicks reach the program in order: once Start has run, the double click was handled.
  click "${start[@]}"
  expect_picture frame 511
  wayland_window || fail "the window went away after a double click on its title bar"
  [[ ${window_w}x$window_h == "$size" ]] || fail "a double click on the title bar resized the window from $size to ${window_w}x$window_h"
  # weston's own maximize key: the window declines by coming back as it was,
  # as a new toplevel window, wherever the compositor puts it.
  start_proto_dump
  xdotool key super+shift+m
  expect_request 'xdg_surface@[0-9]*\.get_toplevel(' "the window did not come back after the compositor maximized it"
  find_wayland_window
  [[ ${window_w}x$window_h == "$size" ]] || fail "the maximize key resized the window from $size to ${window_w}x$window_h"
  echo "maximized: back as it was"
  click "${show_pattern[@]}"
  expect_picture sheet 511
  point_at "${close_box[@]}"
  xdotool click 1
  wait_for_exit 30 "the close box"
  ((status == 0)) || fail "the program exited with status $status after its close box"
  echo "the close box ended the program with status 0"
  if ((scale == 1)); then
    # Alt+F4, which the window system would handle elsewhere.
    start_program
    xdotool key alt+F4
    wait_for_exit 30 Alt+F4
    ((status == 0)) || fail "the program exited with status $status after Alt+F4"
    echo "Alt+F4 ended the program with status 0"
  fi
fi

if [[ $platform == linux ]]; then
  # On a screen scaled by two the picture is the same, each pixel a 2x2 block.
  scale=2
  export QT_SCALE_FACTOR=2
  start_program
  click "${start[@]}"
  expect_picture frame 511
  click "${show_pattern[@]}"
  expect_picture sheet 511
  click "${exit_button[@]}"
  expect_exit
fi

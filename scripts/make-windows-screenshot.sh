#!/usr/bin/env bash
# Makes docs/images/windows-200.png: the 64-bit Windows build under Wine on a
# screen of 192 dpi (200 %), at the end of a run, title bar and all. The
# 32-bit build looks the same; the 64-bit one is taken because it runs on
# every machine that has 64-bit Wine. `make screenshot-windows` builds it and
# runs this on a screen of its own, under scripts/wine-run.sh --env with
# TUMBRIX_WINE_DPI=192.
set -euo pipefail

cd "$(dirname "$0")/.."

work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "make-windows-screenshot: $*" >&2
  exit 1
}
# shellcheck source=../tests/e2e/program.sh
source tests/e2e/program.sh

check=build/win64/tests/e2e/picture_check.exe
read_layout wine "$check" layout
scale=2
wine build/win64/tumbrix.exe &
pid=$!
find_window
eval "$(xdotool getwindowgeometry --shell "$window")"
wine_client_area
# Start, then wait for the run's last frame.
read -r start_x start_y <<<"${button[Start]}"
xdotool mousemove --sync $((client_x + start_x * scale)) $((client_y + start_y * scale)) click 1
xdotool mousemove --sync 0 0
last_frame_shown() {
  import -window root -crop "$((picture_w * scale))x$((picture_h * scale))+$((client_x + picture_x * scale))+$((client_y + picture_y * scale))" \
    +repage -depth 8 "ppm:$work/scaled.ppm"
  convert "$work/scaled.ppm" -sample 50% "ppm:$work/picture.ppm"
  wine "$check" frame 511 <"$work/picture.ppm" >/dev/null 2>&1
}
wait_until 60 "the run's last frame" last_frame_shown || fail "the run never reached its last frame"
mkdir -p docs/images
import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage docs/images/windows-200.png
echo "make-windows-screenshot: wrote docs/images/windows-200.png (${WIDTH}x$HEIGHT)"

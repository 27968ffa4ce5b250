#!/usr/bin/env bash
# Makes docs/images/run.gif: one whole run, its frames taken straight from the
# core, at twice the size inside the window's 15-pixel margin, ending on a
# pause at the full stack before it loops.
set -euo pipefail

cd "$(dirname "$0")/.."
build=build/tools
every=2        # frames of the run per GIF frame
delay=2        # hundredths of a second per GIF frame
final_delay=300

# Only the tool is built, so a half-finished window backend does not matter.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTUMBRIX_BUILD_TOOLS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target frames_to_ppm

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/tools/frames_to_ppm" "$frames" "$every"

files=("$frames"/frame_*.ppm)
last=${files[-1]}
unset 'files[-1]'
mkdir -p docs/images
# /usr/bin/convert by path: the real ImageMagick, whatever else is on PATH.
/usr/bin/convert -delay "$delay" "${files[@]}" -delay "$final_delay" "$last" \
  -filter point -resize 200% -bordercolor black -border 15 \
  -loop 0 -layers Optimize docs/images/run.gif
echo "make-gif: wrote docs/images/run.gif ($((${#files[@]} + 1)) frames)"

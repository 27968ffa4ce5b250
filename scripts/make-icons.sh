#!/usr/bin/env bash
# Regenerates the raster icons from resources/icons/tumbrix.svg:
# tumbrix-32.png (window and desktop icon) and tumbrix.ico (Windows resource,
# 32x32 in 16 colours so that it suits the 4-bit icon slot).
set -euo pipefail

cd "$(dirname "$0")/../resources/icons"

for tool in rsvg-convert /usr/bin/convert /usr/bin/identify; do
  command -v "$tool" >/dev/null || { echo "make-icons: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

# rsvg-convert, not ImageMagick's own SVG renderer: it honours patterns and
# crispEdges, so every dash lands on whole pixels.
rsvg-convert --width 32 --height 32 tumbrix.svg --output tumbrix-32.png
# /usr/bin/convert by path: the real ImageMagick, whatever else is on PATH.
/usr/bin/convert tumbrix-32.png -alpha off -type Palette -colors 16 ico:tumbrix.ico

read -r width height colours < <(/usr/bin/identify -format '%w %h %k\n' tumbrix.ico)
if [[ $width != 32 || $height != 32 || $colours -gt 16 ]]; then
  echo "make-icons: tumbrix.ico is ${width}x${height} in $colours colours, not 32x32 in 16" >&2
  exit 1
fi
echo "make-icons: wrote tumbrix-32.png and tumbrix.ico (32x32, $colours colours)"

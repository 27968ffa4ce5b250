#!/usr/bin/env bash
# Makes the README's screenshots, docs/images/{idle,running,end,sheet}.png and
# the sheet pixel for pixel, docs/images/sheet-1x.png, with the program's own
# window on the offscreen platform.
set -euo pipefail

cd "$(dirname "$0")/.."
build=build/tools

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTUMBRIX_BUILD_TOOLS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target screenshots

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tools/screenshots" "$shots"

mkdir -p docs/images
for name in idle running end sheet; do
  # Twice the size, pixel for pixel, so the lamps can be told apart.
  /usr/bin/convert "$shots/$name.ppm" -filter point -resize 200% "docs/images/$name.png"
done
# The doubled pictures are what a screen scaled by two shows; the sheet's labels also as they are.
/usr/bin/convert "$shots/sheet.ppm" docs/images/sheet-1x.png
echo "make-screenshots: wrote docs/images/{idle,running,end,sheet,sheet-1x}.png"

#!/usr/bin/env bash
# The checked-in glyph table is the installed font's, converted again:
#   face_table.sh PCF_TO_FACE FONT.pcf.gz TABLE.inc
# Exit status 77 (skipped) when the font is not installed.
set -euo pipefail
converter=$1 font=$2 table=$3
if [[ ! -r $font ]]; then
  echo "SKIP: $font is not installed (Debian package xfonts-base)"
  exit 77
fi
if ! gzip -dc "$font" | "$converter" "$(basename "$font")" | diff -u "$table" -; then
  echo "FAIL: $table is not what $(basename "$converter") makes of $font" >&2
  exit 1
fi
echo "$table matches $font"

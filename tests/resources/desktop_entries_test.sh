#!/usr/bin/env bash
# The desktop entries are valid, and each entry's icon exists in every hicolor size, each
# picture as large as its folder says.
set -euo pipefail
desktop="$1/resources/desktop"
status=0
for entry in "$desktop"/*.desktop; do
  desktop-file-validate "$entry" || status=1
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 16 22 24 32 48 64 128 256; do
    picture="$desktop/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [ ! -f "$picture" ]; then
      echo "missing: $picture"; status=1; continue
    fi
    actual=$(identify -format '%wx%h' "$picture")
    if [ "$actual" != "${size}x${size}" ]; then
      echo "$picture is $actual"; status=1
    fi
  done
done
exit $status

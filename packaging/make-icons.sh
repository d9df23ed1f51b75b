#!/usr/bin/env bash
# Renders the application icon orvelle.svg into the PNG sizes that are
# installed under share/icons/hicolor and built into the program:
#   packaging/icons/orvelle-16.png ... orvelle-256.png
# Run it after changing orvelle.svg and commit the PNGs with it.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v rsvg-convert >/dev/null; then
  echo "make-icons.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
  exit 1
fi
mkdir -p icons
for size in 16 32 48 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png --output "icons/orvelle-$size.png" orvelle.svg
  echo "icons/orvelle-$size.png"
done
